#include "checker/seq_audit.h"

#include <cstdio>
#include <string>

#include "checker/logs.h"
#include "checker/sequence_file.h"
#include "checker/sequence_files.h"
#include "checker/start_number.h"
#include "host/console.h"
#include "host/fatal.h"
#include "host/files.h"

namespace checker {

namespace {

using arith::big;
using arith::uint;
using arith::word;

// Every entry of a term's factor list but the 54 small primes is at least
// 257, so a term below 2^780 has room here whatever its factorisation.
constexpr int kFactorListSize = 152;

big n;          // the current term
big nn;         // the part of the term not yet accounted for
big factor;     // the factor being tried or stored
arith::wide qh; // quotients of test divisions: one limb more than a term
big rh;         // their remainders
big sr;         // the square roots that reduce leaves; not needed here
big p[kFactorListSize];
const word pta[2] = {2, 101};  // the base of the Fermat test

// Terms this large are not walked: sigma of a term must still fit a big.
bool term_too_large(const word* x) {
  int limbs = (static_cast<uint>(x[0]) & 0x7FFF) / 2;
  return limbs > arith::kBigLimbs ||
         (limbs == arith::kBigLimbs && static_cast<uint>(x[arith::kBigLimbs]) >= 0x1000);
}

bool is_zero(const word* x) { return arith::UCMP(x, arith::zero) == 0; }

std::string at(const std::string& name, int u) { return name + ":" + std::to_string(u); }

// A record that is removed: shown, logged, then taken out of the image.
void remove_record(SequenceImage& image, Progress& progress, const std::string& console,
                   const std::string& log) {
  progress.message(console);
  log_finding(log);
  image.remove();
}

}  // namespace

int primtest_Fermat(const word* x) {
  big less;
  big power;
  arith::USUB(x, arith::one, less);
  arith::upowmod(pta, less, x, power);
  return arith::UCMP(power, arith::one) == 0 ? 1 : 0;
}

int last_term(const word* x) { return arith::UCMP(x, arith::one) == 0 ? 1 : 0; }

bool walk(SequenceImage& image, const std::string& name, const word* start, Progress& progress) {
  int alfa[kFactorListSize];
  int c = 0;
  int u = 0;
  bool something_wrong = false;
  arith::UMOV(start, n);

  do {
    progress.term(u);
    if (term_too_large(n)) {
      progress.message(" Term too large\n");
      log_finding(at(name, u) + " Term too large\n");
      break;
    }
    arith::UMOV(n, nn);
    c = 0;

    for (int i = 0; i < arith::kSmallPrimeCount; ++i) {
      if (arith::TDIV1(n, arith::pt[i]) != 0) continue;
      factor[0] = 2;
      factor[1] = static_cast<word>(arith::pt[i]);
      arith::reduce(factor, nn, sr, p, alfa, &c);
    }

    while (image.at_record() && image.tag() == (u & kTermTagMask)) {
      SequenceImage::Record record = image.read(factor);
      if (record == SequenceImage::Record::malformed) {
        something_wrong = true;
        remove_record(image, progress, " Malformed record removed\n",
                      at(name, u) + " Malformed record removed\n");
        continue;
      }
      if (record == SequenceImage::Record::factor) {
        arith::udiv(nn, factor, qh, rh);
        if (is_zero(rh)) {
          arith::reduce(factor, nn, sr, p, alfa, &c);
          continue;
        }
        arith::udiv(n, factor, qh, rh);
      }
      something_wrong = true;
      if (record == SequenceImage::Record::oversized || !is_zero(rh)) {
        remove_record(image, progress, " Factor which doesn't divide removed\n",
                      at(name, u) + " Factor which doesn't divide removed\n");
      } else {
        remove_record(image, progress, " Doubly represented factor removed\n",
                      at(name, u) + " Doubly represented factor (" +
                          arith::number_to_string(factor, 10) + ") removed\n");
      }
    }

    if (primtest_Fermat(nn) == 0) {
      for (int i = arith::kSmallPrimeCount; i < arith::kPrimeCount; ++i) {
        uint prime = arith::pt[i];
        if (arith::TDIV1(nn, prime) != 0) continue;
        something_wrong = true;
        factor[0] = 2;
        factor[1] = static_cast<word>(prime);
        arith::reduce(factor, nn, sr, p, alfa, &c);
        image.insert(u, prime);
        progress.message(" Factor inserted: " + std::to_string(prime) + "\n");
        log_finding(at(name, u) + " Factor inserted: " + std::to_string(prime) + "\n");
      }
      if (arith::UCMP(nn, arith::one) > 0 && primtest_Fermat(nn) == 0) {
        // The later terms would be computed from an incomplete
        // factorisation, so nothing of this file can be trusted to be
        // written back, and walking on would judge records against numbers
        // that are not terms of the sequence.
        progress.message(" Missing factor > 2^16 (file left as it was)\n");
        log_finding(at(name, u) + " Missing factor > 2^16\n");
        progress.finish();
        return false;
      }
    }

    if (arith::UCMP(nn, arith::one) > 0) {
      arith::UMOV(nn, factor);
      arith::reduce(factor, nn, sr, p, alfa, &c);
    }
    arith::sumdiv(n, p, alfa, &c, n);
    ++u;
  } while (last_term(n) == 0 && image.at_record());

  progress.finish();
  return something_wrong;
}

void seq_audit(const char* fileName) {
  const std::string file_name = fileName;
  const std::string name = base_name(file_name);
  const std::string shown = printable_name(file_name);
  if (!is_start_number(name)) {
    std::printf("%s: not a start number, file skipped\n", shown.c_str());
    log_finding(printable_name(name) + ":0 Not a start number, file skipped\n");
    return;
  }

  SequenceImage image;
  switch (image.load(file_name)) {
    case SequenceImage::Load::cannot_open:
      std::printf("\nCouldn't open %s\n", shown.c_str());
      host::fatal_exit(1);
    case SequenceImage::Load::too_large:
      std::printf("Error: buffer too small\n");
      host::fatal_exit(1);
    case SequenceImage::Load::ok:
      break;
  }

  big start;
  arith::string_to_number(name.c_str(), 10, start);
  Progress progress(arith::number_to_string(start, 10), host::stdout_is_terminal());
  if (walk(image, name, start, progress) && !host::write_file_atomically(file_name, image.bytes(), false)) {
    std::printf("\nCouldn't write %s\n", shown.c_str());
    host::fatal_exit(1);
  }
}

}  // namespace checker
