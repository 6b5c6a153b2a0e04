// seqgen START [TERMS]: computes the aliquot sequence of START and writes it
// as the sequence file START.alq in the working directory, so that seqaudit
// finds every term of it in order.
//
// For every term the file holds a record of each distinct prime factor above
// 256, except the largest prime factor when its exponent is 1: seqaudit finds
// the primes up to 256 by itself and takes a prime that is left over as the
// term's last factor. Terms are factored by trial division with the prime
// table, the probable-prime test and Pollard rho; a term these cannot split
// (ESC pressed, or rho giving up) ends the sequence before it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arith.h"
#include "checker/limits.h"
#include "checker/sequence_file.h"
#include "host/console.h"
#include "host/fatal.h"
#include "host/files.h"
#include "host/library_environment.h"

namespace {

using arith::big;
using arith::uint;
using arith::word;

constexpr int kDefaultTerms = 100;
// Records carry the term index modulo 4096. With at most 4096 terms no two
// terms share a tag, so seqaudit can never take the records of one term for
// those of another across a run of terms without records.
constexpr int kMaxTerms = 4096;

const char kUsage[] =
    "Usage: seqgen START [TERMS]\n"
    "Writes START.alq, the aliquot sequence of START (a decimal number from 2 to\n"
    "below 2^780), covering TERMS terms (1 to 4096, default 100).\n";

[[noreturn]] void usage() {
  std::fputs(kUsage, stdout);
  host::fatal_exit(1);
}

bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

int digits_of(const word* n) { return static_cast<int>(std::strlen(arith::number_to_string(n, 10))); }

// The factor list of one term: the distinct primes with their exponents.
struct Factors {
  big p[checker::kFactorListRoom];
  int alfa[checker::kFactorListRoom];
  int count = 0;
};

// Factors n completely, or returns false when Pollard rho leaves a part
// unsplit. preFactor is not used: its last resort, trial division by every
// odd number, can run for years.
bool factor_term(const word* n, Factors& f) {
  big nn;
  big sr;
  big d;
  arith::UMOV(n, nn);
  f.count = 0;
  arith::BigUnsSqrt(nn, sr);

  int i = 0;
  d[0] = 2;
  for (; i < arith::kPrimeCount; ++i) {
    d[1] = static_cast<word>(arith::pt[i]);
    if (arith::UCMP(d, sr) > 0) break;
    if (arith::TDIV1(nn, arith::pt[i]) == 0) arith::reduce(d, nn, sr, f.p, f.alfa, &f.count);
  }
  if (arith::UCMP(nn, arith::one) == 0) return true;

  // Every prime up to the square root of nn was tried: nn is prime.
  if (i < arith::kPrimeCount || arith::primTestP(nn) == 1) {
    arith::reduce(nn, nn, sr, f.p, f.alfa, &f.count);
    return true;
  }
  big unfactored;
  arith::pollardRho(nn, f.p, f.alfa, &f.count, unfactored);
  return arith::UCMP(unfactored, arith::one) == 0;
}

// The one progress line on a terminal: the term being factored and its size.
// Pollard rho writes its own line over it and blanks that at its end.
class Progress {
 public:
  explicit Progress(bool terminal) : terminal_(terminal) {}
  void show(int term, const word* n) {
    if (!terminal_) return;
    std::printf("\rTerm %5d: %3d digits ", term, digits_of(n));
    std::fflush(stdout);
    shown_ = true;
  }
  // Before any other line, so that it starts at a clean line.
  void clear() {
    if (!shown_) return;
    std::printf("\r%35s\r", "");
    std::fflush(stdout);
    shown_ = false;
  }

 private:
  bool terminal_;
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  arith::set_environment(host::library_environment());
  if (argc < 2 || argc > 3) usage();

  const char* start_text = argv[1];
  if (!all_digits(start_text) || std::strlen(start_text) > checker::kMaxStartDigits) usage();
  big n;
  arith::string_to_number(start_text, 10, n);
  if (arith::UCMP(n, arith::two) < 0 || checker::term_too_large(n)) usage();

  int terms = kDefaultTerms;
  if (argc == 3) {
    const char* t = argv[2];
    if (!all_digits(t) || std::strlen(t) > 9) usage();
    terms = static_cast<int>(std::strtol(t, nullptr, 10));
    if (terms < 1 || terms > kMaxTerms) usage();
  }

  const std::string file_name = std::string(arith::number_to_string(n, 10)) + ".alq";
  // Checked before the work as well as at the write, so that hours of
  // factoring are not spent on a file that would be refused.
  struct stat st;
  if (lstat(file_name.c_str(), &st) == 0) {
    std::printf("%s exists already; it is not overwritten\n", file_name.c_str());
    host::fatal_exit(1);
  }

  arith::read_primetable();

  Progress progress(host::stdout_is_terminal());
  std::vector<arith::uint> image;
  static Factors factors;
  int term = 0;
  for (; term < terms; ++term) {
    if (arith::UCMP(n, arith::one) == 0) break;
    if (checker::term_too_large(n)) {
      progress.clear();
      std::printf("Term %d reaches 2^780; the sequence ends before it\n", term);
      break;
    }
    progress.show(term, n);
    if (!factor_term(n, factors)) {
      progress.clear();
      std::printf("Term %d (%d digits) could not be factored; the sequence ends before it\n", term,
                  digits_of(n));
      break;
    }
    const std::size_t before = image.size();
    checker::append_term_records(image, term, factors.p, factors.alfa, factors.count);
    if (image.size() >= checker::kImageWords) {
      image.resize(before);
      progress.clear();
      std::printf("Term %d would make the file too large for seqaudit; the sequence ends before it\n",
                  term);
      break;
    }
    arith::sumdiv(n, factors.p, factors.alfa, &factors.count, n);
  }
  progress.clear();
  if (term == 0) {
    std::printf("Nothing written\n");
    host::fatal_exit(1);
  }
  if (arith::UCMP(n, arith::one) == 0) std::printf("The sequence reaches 1 at term %d\n", term);

  if (!host::write_file_atomically(file_name, checker::image_bytes(image), true)) {
    if (errno == EEXIST) {
      std::printf("%s exists already; it is not overwritten\n", file_name.c_str());
    } else {
      std::printf("Couldn't write %s\n", file_name.c_str());
    }
    host::fatal_exit(1);
  }
  std::printf("Wrote %s: %d term%s\n", file_name.c_str(), term, term == 1 ? "" : "s");
  return 0;
}
