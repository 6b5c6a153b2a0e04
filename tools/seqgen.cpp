// seqgen: computes the aliquot sequence of START and writes it as the
// sequence file START.alq in the working directory, or continues the
// sequence of a file, so that seqaudit finds every term of it in order.
//
// For every term the file holds a record of each distinct prime factor above
// 256, except the largest prime factor when its exponent is 1: seqaudit finds
// the primes up to 256 by itself and takes a prime that is left over as the
// term's last factor. Terms are factored by trial division with the prime
// table, the probable-prime test, a short run of Pollard rho and the
// elliptic-curve method, each term within the time that --effort gives it; a
// term not factored in that time ends the sequence before it, and a term
// seen before ends it at that term, where it goes round. Whatever ends
// the run early (such a term, ESC, an interrupt, a hang-up or a termination
// signal), the terms finished so far are written.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arith.h"
#include "audit/limits.h"
#include "audit/sequence_file.h"
#include "audit/sequence_image.h"
#include "audit/start_number.h"
#include "audit/walk.h"
#include "host/command_line.h"
#include "host/fatal.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/library_environment.h"
#include "host/program.h"
#include "host/status_line.h"
#include "host/stop_signals.h"
#include "text/file_agreement.h"
#include "text/line_check.h"
#include "text/number.h"
#include "text/sequence_records.h"
#include "text/sequence_text.h"
#include "text/term_line.h"

namespace {

using arith::big;
using arith::uint;
using arith::word;

constexpr int kDefaultTerms = 100;
// As many terms as a text of the sequence can number.
constexpr int kMaxTerms = text::kMaxTermIndex + 1;
constexpr long kDefaultEffort = 60;
constexpr unsigned kMaxEffort = 1000000;

const char kHead[] =
    "Usage: seqgen [--effort SECONDS] [--no-size-limit] START [TERMS]\n"
    "       seqgen [--effort SECONDS] [--no-size-limit] --extend FILE TERMS\n"
    "Writes START.alq, the aliquot sequence of START (a decimal number from 2 to\n"
    "below 2^780), covering TERMS terms (1 to 100000000, default 100). With\n"
    "--extend, continues to TERMS terms in all the sequence of FILE: a sequence\n"
    "file START.alq, or a text of lines INDEX . TERM = FACTORS, verified as\n"
    "seqload verifies it, whose open last term is taken up from its known factors.\n";

const std::vector<host::OptionRule> kOptions = {
    {'\0', "effort", host::OptionRule::Value::required, "SECONDS",
     "time for factoring one term, 1 to 1000000 (default 60)"},
    {'\0', "extend", host::OptionRule::Value::required, "FILE", "continue the sequence of FILE, a .alq file or a text"},
    {'\0', "no-size-limit", host::OptionRule::Value::none, nullptr,
     "write and extend files of 64000 bytes or more"},
};

const std::string& usage() {
  static const std::string text = host::usage_text(kHead, kOptions);
  return text;
}

[[noreturn]] void refuse(const std::string& what) { host::refuse_command_line("seqgen", what, usage()); }

// A decimal count from 1 to `max`, or the usage error that names it.
long count_argument(const char* name, const std::string& text, unsigned max) {
  const std::optional<unsigned> value = host::parse_count(text, max);
  if (!value || *value == 0) refuse(std::string(name) + " must be 1 to " + std::to_string(max) + ": " + text);
  return static_cast<long>(*value);
}

bool start_argument(const std::string& text, word* n) {
  return checker::start_number(text, n) && !checker::term_too_large(n);
}

int digits_of(const word* n) { return static_cast<int>(std::strlen(arith::number_to_string(n, 10))); }

// ---------------------------------------------------------------------------
// The user's request to stop: ESC, or one of the stop signals. Once made it
// stands.

bool asked_to_stop = false;

bool user_asked_to_stop() {
  if (!asked_to_stop) asked_to_stop = host::stop_signal() != 0 || host::escape_pressed();
  return asked_to_stop;
}

// ---------------------------------------------------------------------------
// The progress line: the term being factored and its size, then what the
// factoring method reports.

host::StatusLine status;
std::string term_text;
std::string method_text;

void redraw() {
  status.show(method_text.empty() ? term_text : term_text + " " + method_text);
}

void show_term(int term, const word* n) {
  char text[48];
  std::snprintf(text, sizeof text, "Term %5d: %3d digits ", term, digits_of(n));
  term_text = text;
  method_text.clear();
  redraw();
}

void show_method(const char* line) {
  method_text = line != nullptr ? line : "";
  redraw();
}

void show_factoring(void*, const arith::FactorProgress& now) {
  char text[64];
  if (now.b1 == 0) {
    std::snprintf(text, sizeof text, "%s on %d digits", now.method, now.digits);
  } else {
    std::snprintf(text, sizeof text, "%s on %d digits: B1 %ld, curve %d of %d", now.method, now.digits, now.b1,
                  now.curve, now.curves);
  }
  show_method(text);
}

// ---------------------------------------------------------------------------
// Factoring one term.

// The factor list of one term: the distinct primes with their exponents.
struct Factors {
  big p[checker::kFactorListRoom];
  int alfa[checker::kFactorListRoom];
  int count = 0;
};

// Factors n completely within `seconds`. The primes of `known` (each of
// which divides n) are divided out first, so that what the file already
// holds is not looked for again; then trial division by the table: it finds
// the small primes far faster than the curves.
arith::FactorEnd factor_term(const word* n, long seconds, Factors& f, const Factors* known = nullptr) {
  big nn;
  big sr;
  big d;
  arith::UMOV(n, nn);
  f.count = 0;
  if (known != nullptr) {
    for (int k = 0; k < known->count; ++k) {
      arith::UMOV(known->p[k], d);
      arith::reduce(d, nn, sr, f.p, f.alfa, &f.count);
    }
  }
  const int tried = arith::trial_division(nn, arith::pt, arith::kPrimeCount, arith::TrialEnd::square_root, f.p,
                                          f.alfa, &f.count);
  if (arith::UCMP(nn, arith::one) == 0) return arith::FactorEnd::complete;

  // Every prime up to the square root of nn was tried: nn is prime.
  if (tried < arith::kPrimeCount) {
    arith::reduce(nn, nn, sr, f.p, f.alfa, &f.count);
    return arith::FactorEnd::complete;
  }
  arith::FactorWatch watch;
  watch.seconds = static_cast<double>(seconds);
  watch.stop = {[](void*) { return user_asked_to_stop(); }, nullptr};
  watch.progress = show_factoring;
  return arith::factor_completely(nn, watch, f.p, f.alfa, &f.count);
}

// ---------------------------------------------------------------------------
// The command line.

struct Request {
  std::string start;      // START, or the file to extend
  bool extend = false;
  int terms = kDefaultTerms;
  long effort = kDefaultEffort;
  // The bytes a file that seqaudit is to read stays below.
  std::size_t size_limit = checker::audit_size_limit(false);
};

Request parse_command_line(int argc, char** argv) {
  const host::CommandLine line = host::standard_command_line(argc, argv, kOptions, "seqgen", usage());
  Request r;
  r.size_limit = checker::audit_size_limit(line.has("no-size-limit"));
  if (const host::GivenOption* effort = line.last("effort"))
    r.effort = count_argument("SECONDS", *effort->value, kMaxEffort);
  const std::vector<std::string>& operands = line.operands;
  if (const host::GivenOption* extend = line.last("extend")) {
    r.extend = true;
    r.start = *extend->value;
    if (operands.empty()) refuse("--extend needs TERMS");
    if (operands.size() > 1) refuse("unexpected argument '" + operands[1] + "'");
    r.terms = static_cast<int>(count_argument("TERMS", operands[0], kMaxTerms));
    return r;
  }
  if (operands.empty()) refuse("START is missing");
  if (operands.size() > 2) refuse("unexpected argument '" + operands[2] + "'");
  r.start = operands[0];
  if (operands.size() == 2) r.terms = static_cast<int>(count_argument("TERMS", operands[1], kMaxTerms));
  return r;
}

std::string plural(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// ---------------------------------------------------------------------------
// The sequence being written.

// A term met before, with the records it was given then.
struct EarlierTerm {
  int index;
  std::vector<uint> records;
};
using EarlierTerms = std::map<text::Number, EarlierTerm, text::NumberLess>;

// Where each record of `words` (whole records, or a malformed last one)
// begins.
std::vector<std::size_t> record_starts(const std::vector<uint>& words) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < words.size();) {
    starts.push_back(at);
    const uint limbs = static_cast<uint>(checker::header_limbs(words[at]));
    at += limbs != 0 ? 1 + limbs : (at + 1 < words.size() ? 2 + words[at + 1] : 1);
  }
  return starts;
}

// The records of a term met again, tagged for its new index.
std::vector<uint> retagged(std::vector<uint> records, int term) {
  for (std::size_t at : record_starts(records))
    records[at] = checker::record_header(term, checker::header_limbs(records[at]));
  return records;
}

text::Number number_of(const word* n) {
  text::Number v;
  arith::UMOV(n, v.get());
  return v;
}

struct Sequence {
  std::vector<uint> image;     // the file's words so far
  int next = 0;                // the index of the next term
  big n;                       // that term
  int last_with_records = -1;  // the index of the last term with records
  Factors known;               // primes of that term the file holds already
  int first_open = -1;         // the index of that term when it is open
  EarlierTerms earlier;        // every term before `next`
  bool ended = false;          // at 1 or in a cycle already: nothing to compute
};

std::string cycle_text(int term, int earlier) {
  return "The sequence enters a cycle at term " + std::to_string(term) + ": term " + std::to_string(term) +
         " is term " + std::to_string(earlier) + " again";
}

// Appends the records of term `term`; false, with the file as it was, when
// seqaudit could not read them: the file would reach its size limit, or the
// records would follow more terms without records than their tags span.
bool append_records(Sequence& s, int term, const std::vector<uint>& records, std::size_t size_limit) {
  if (records.empty()) return true;
  if (term - s.last_with_records > checker::kTermTagSpan) {
    status.clear();
    std::printf("Terms %d to %d need no record, more than %d in a row, which the term tags of the records cannot "
                "span; the sequence ends before term %d\n",
                s.last_with_records + 1, term - 1, checker::kTermTagSpan, term);
    return false;
  }
  if (2 * (s.image.size() + records.size()) >= size_limit) {
    status.clear();
    std::printf("Term %d would make the file too large for seqaudit; the sequence ends before it\n", term);
    return false;
  }
  s.image.insert(s.image.end(), records.begin(), records.end());
  s.last_with_records = term;
  return true;
}

// Computes terms of `s` until it has `terms` of them or something ends it
// earlier, which is said. True when the user stopped it.
bool continue_sequence(Sequence& s, int terms, long effort, std::size_t size_limit) {
  static Factors factors;
  std::vector<uint> records;
  if (s.ended) return false;
  for (;; ++s.next) {
    const int term = s.next;
    if (arith::UCMP(s.n, arith::one) == 0) {
      status.clear();
      std::printf("The sequence reaches 1 at term %d\n", term);
      return false;
    }
    if (term >= terms) return false;
    if (checker::term_too_large(s.n)) {
      status.clear();
      std::printf("Term %d reaches 2^780; the sequence ends before it\n", term);
      return false;
    }
    if (user_asked_to_stop()) return true;
    text::Number n = number_of(s.n);
    if (const auto seen = s.earlier.find(n); seen != s.earlier.end()) {
      // Its records are those it had the first time.
      if (!append_records(s, term, retagged(seen->second.records, term), size_limit)) return false;
      status.clear();
      std::printf("%s\n", cycle_text(term, seen->second.index).c_str());
      ++s.next;
      return false;
    }
    show_term(term, s.n);
    const arith::FactorEnd result = factor_term(s.n, effort, factors, term == s.first_open ? &s.known : nullptr);
    if (result == arith::FactorEnd::stopped) return true;
    if (result == arith::FactorEnd::out_of_time) {
      status.clear();
      std::printf("Term %d (%d digits) could not be factored within %ld s; the sequence ends before it\n", term,
                  digits_of(s.n), effort);
      return false;
    }
    records.clear();
    checker::append_term_records(records, term, factors.p, factors.alfa, factors.count);
    if (!append_records(s, term, records, size_limit)) return false;
    s.earlier.emplace(std::move(n), EarlierTerm{term, records});
    arith::sumdiv(s.n, factors.p, factors.alfa, &factors.count, s.n);
  }
}

// Errors go to standard error, where they do not mix with what a run
// reports of the sequence.
[[noreturn]] void fail(const char* format, const std::string& name) {
  std::fflush(stdout);
  std::fprintf(stderr, format, name.c_str());
  host::fatal_exit(1);
}

// A failure of the system, with its reason.
[[noreturn]] void fail_because(const char* what, const std::string& name) {
  fail((std::string(what) + " %s: " + std::strerror(errno) + "\n").c_str(), name);
}

// Reads `path` whole, or ends the run saying why not; `too_large` is what
// is said of a file of `limit` bytes or more. `follow` takes a link to a
// regular file as that file.
void read_or_fail(const std::string& path, std::size_t limit, std::string& bytes, const char* too_large,
                  bool follow = false) {
  host::now_reading(path);
  errno = 0;
  switch (host::read_regular_file(path, limit, bytes, follow)) {
    case host::ReadResult::cannot_open:
      if (errno == 0) fail("Couldn't open %s: not a regular file\n", path);
      fail_because("Couldn't open", path);
    case host::ReadResult::too_large:
      fail(too_large, path);
    case host::ReadResult::ok:
      break;
  }
}

void check_directory(const std::string& path) {
  // Checked before the work as well as at the write, so that hours of
  // factoring are not spent on a file that cannot be written.
  const std::string dir = host::directory_of(path);
  if (host::directory_writable(dir)) return;
  std::fprintf(stderr, "No file can be written in %s (%s); nothing was computed\n",
              dir == "." ? "this directory" : dir.c_str(), std::strerror(errno));
  host::fatal_exit(1);
}

// A new file: the sequence from its start number.
Sequence begin_new(const std::string& start, std::string& file_name) {
  Sequence s;
  if (!start_argument(start, s.n))
    refuse("START must be a decimal number from 2 to below 2^780: " + start.substr(0, 40));
  file_name = std::string(arith::number_to_string(s.n, 10)) + ".alq";
  check_directory(file_name);
  struct stat st;
  if (lstat(file_name.c_str(), &st) == 0) fail("%s exists already; it is not overwritten\n", file_name);
  arith::fill_primetable();
  return s;
}

// What the walk over a file to extend found: its findings as the check log
// would have them.
class Findings : public checker::Report {
 public:
  explicit Findings(std::string name) : name_(std::move(name)) {}
  void begin(const std::string&) override {}
  void term(int) override {}
  void finding(const checker::Finding& f) override {
    if (f.kind == checker::FindingKind::term_too_large) return;
    lines += checker::log_line(name_, f);
    if (f.kind != checker::FindingKind::inserted && f.kind != checker::FindingKind::missing_factor)
      only_at_open_end = false;
    terms_found.push_back(f.term);
  }
  void end() override {}
  std::string lines;
  // Whether every finding is one that the last term of an open sequence
  // gives: its known primes below 65536 inserted, the rest not found.
  bool only_at_open_end = true;
  std::vector<int> terms_found;

 private:
  std::string name_;
};

// The primes the walk knows of each term, and the last term with records.
class KnownFactors : public checker::TermObserver {
 public:
  explicit KnownFactors(const checker::SequenceImage& image) : image_(image) {}
  void factored(const checker::TermFactors& t) override {
    // The records of the terms up to this one end here; those of the next
    // term, if it stays open, follow.
    complete_words = image_.next();
    for (int i = 0; i < t.count; ++i)
      if (t.origin[i] == checker::FactorOrigin::stored) last_with_records = t.index;
    std::vector<uint> records;
    checker::append_term_records(records, t.index, t.p, t.alfa, t.count);
    const auto [at, is_new] = earlier.emplace(number_of(t.term), EarlierTerm{t.index, std::move(records)});
    if (!is_new && cycle_at < 0) {
      cycle_at = t.index;
      cycle_of = at->second.index;
    }
  }
  void unfactored(const checker::TermFactors& t) override {
    open.count = 0;
    primes = true;
    for (int i = 0; i < t.count; ++i) {
      if (t.origin[i] == checker::FactorOrigin::stored) {
        // A stored factor is judged only by whether it divides; one that is
        // not prime would make the extension's divisor sums wrong.
        primes = primes && arith::is_prime(t.p[i]) == 1;
      }
      arith::UMOV(t.p[i], open.p[open.count]);
      open.alfa[open.count++] = t.alfa[i];
    }
  }
  int last_with_records = -1;
  EarlierTerms earlier;  // the terms walked, each with the records seqgen gives it
  int cycle_at = -1;     // the first term walked that repeats one before it
  int cycle_of = -1;
  Factors open;     // the known primes of the term where the walk stopped
  bool primes = true;
  // Where the records of the terms before the open one end in the image;
  // read before any repair, since an open end is taken up only when the
  // walk found nothing to repair before it.
  std::size_t complete_words = 0;

 private:
  const checker::SequenceImage& image_;
};

// A file to extend: walked as seqaudit walks it, and taken up where the walk
// ends, the term after its last with records. A file whose last term is open
// (the records of its known primes at its end, the rest of it not found) is
// taken up at that term, its known primes divided out before the rest is
// factored, and its records written anew with the others. A file that needs
// repair is refused with what seqaudit would find in it.
Sequence begin_extension(const std::string& path, std::size_t size_limit, std::string& bytes) {
  const std::string file = path.substr(path.rfind('/') + 1);
  const std::string base = checker::base_name(file);
  big start;
  if (!checker::start_number(base, start)) fail("%s is not named by a start number; nothing was computed\n", path);
  // A link to the file extends the file it leads to.
  check_directory(host::link_target(path));
  read_or_fail(path, size_limit, bytes, "%s is too large for seqaudit; it is not extended\n", true);
  // Records appended after half a word would be read out of step.
  if (bytes.size() % 2 != 0) fail("%s ends in half a word; it is not extended\n", path);
  arith::fill_primetable();

  checker::SequenceImage image;
  image.assign(bytes);
  Findings findings(base);
  KnownFactors known(image);
  const checker::WalkOutcome outcome = checker::walk(image, start, findings, &known);
  const bool open_end = outcome.end == checker::WalkEnd::missing_factor && !image.at_record() &&
                        findings.only_at_open_end && known.primes &&
                        std::all_of(findings.terms_found.begin(), findings.terms_found.end(),
                                    [&](int t) { return t == outcome.index; });
  if (!findings.lines.empty() && !open_end) {
    std::fprintf(stderr, "%s needs repair; it is not extended. seqaudit finds:\n%s", path.c_str(),
                 findings.lines.c_str());
    host::fatal_exit(1);
  }
  if (known.cycle_at >= 0) {
    std::printf("%s; %s is left as it was\n", cycle_text(known.cycle_at, known.cycle_of).c_str(), path.c_str());
    host::fatal_exit(0);
  }
  Sequence s;
  s.earlier = std::move(known.earlier);
  s.image = checker::image_words(bytes);
  s.next = outcome.index;
  arith::UMOV(outcome.term, s.n);
  if (open_end) {
    // The open term's records are the file's last; they are written again
    // with its whole factorisation, or the file stays as it was.
    s.image.resize(known.complete_words);
    s.known = known.open;
    s.first_open = s.next;
    s.last_with_records = known.last_with_records;
    return s;
  }
  switch (outcome.end) {
    case checker::WalkEnd::reached_one:
      std::printf("The sequence reaches 1 at term %d; %s is left as it was\n", s.next, path.c_str());
      host::fatal_exit(0);
    case checker::WalkEnd::term_too_large:
      std::printf("Term %d reaches 2^780; %s is left as it was\n", s.next, path.c_str());
      host::fatal_exit(0);
    default:
      break;
  }
  // The walk ends after the term of the last record; it always walks term 0.
  if (!s.image.empty()) s.last_with_records = s.next - 1;
  return s;
}

// Where an extension is written: over the file it was read from, while that
// still holds `old`, or as a new file where there is none.
struct Target {
  bool replaces = true;
  std::string old;
  // The text's own terms are new to the file: written even where nothing
  // is computed.
  bool text_is_new = false;
};

// A text to extend, verified as seqload verifies it: its complete terms are
// the records of START.alq in the working directory, and the sequence is
// taken up at its open last term, whose known factors are divided out before
// the rest is factored (so that factors that took hours are not looked for
// again), or after its last term. An existing START.alq is replaced only
// when the text agrees with it and goes further; one that covers all the
// text says is extended instead.
Sequence begin_from_text(const std::string& path, std::size_t size_limit, std::string& file_name, Target& target) {
  std::string bytes;
  read_or_fail(path, text::kMaxTextBytes, bytes, "%s is too large for the text of a sequence; nothing was computed\n",
               true);
  arith::fill_primetable();
  const text::SequenceText seq = text::read_sequence_text(bytes);
  bytes.clear();
  bytes.shrink_to_fit();
  for (const text::Problem& p : seq.problems) std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), p.line, p.what.c_str());
  if (!seq.problems.empty()) fail("%s does not check; nothing was computed\n", path);
  text::SequenceRecords made;
  const std::string refused = text::sequence_records(seq, size_limit, made);
  // An open term 0 makes no file for seqload, but is where an extension begins.
  if (!refused.empty() && !(made.open && made.terms == 0))
    fail(("%s: " + refused + "; nothing was computed\n").c_str(), path);
  file_name = text::decimal(seq.lines[0].term.get()) + ".alq";
  check_directory(file_name);

  struct stat st;
  if (lstat(file_name.c_str(), &st) == 0) {
    read_or_fail(file_name, size_limit, target.old, "%s is too large for seqaudit; it is not extended\n");
    // The complete terms are held against the file; an open term is the
    // text's to take up where the file does not reach it.
    text::SequenceText complete = seq;
    if (made.open) {
      complete.lines.pop_back();
      complete.open = false;
    }
    const text::Agreement a = complete.lines.empty() ? text::Agreement{text::Standing::goes_further, -1}
                                                     : text::compare_with_file(complete, target.old);
    if (a.standing == text::Standing::disagrees)
      fail(("%s:" + std::to_string(seq.line_numbers[static_cast<std::size_t>(a.term)]) +
            ": disagrees with " + file_name + " at term " + std::to_string(a.term) + "; nothing was computed\n")
               .c_str(),
           path);
    if (a.standing == text::Standing::covered && (!made.open || a.term >= made.last.index)) {
      target.old.clear();
      return begin_extension(file_name, size_limit, target.old);
    }
  } else {
    target.replaces = false;
  }
  target.text_is_new = true;

  Sequence s;
  s.image = made.image;
  s.next = static_cast<int>(made.terms);
  static Factors list;
  for (std::size_t k = 0; k < made.terms; ++k) {
    const text::TermLine& line = k + 1 == seq.lines.size() ? made.last : seq.lines[k];
    list.count = 0;
    for (const text::PrimePower& f : line.factors) {
      arith::UMOV(f.prime.get(), list.p[list.count]);
      list.alfa[list.count++] = f.exponent;
    }
    std::vector<uint> records;
    checker::append_term_records(records, line.index, list.p, list.alfa, list.count);
    if (!records.empty()) s.last_with_records = line.index;
    s.earlier.emplace(line.term, EarlierTerm{line.index, std::move(records)});
  }
  if (made.open) {
    arith::UMOV(made.last.term.get(), s.n);
    s.known.count = 0;
    for (const text::PrimePower& f : made.last.factors) {
      arith::UMOV(f.prime.get(), s.known.p[s.known.count]);
      s.known.alfa[s.known.count++] = f.exponent;
    }
    s.first_open = s.next;
    return s;
  }
  if (seq.cycle_at >= 0) {
    std::printf("%s\n", cycle_text(seq.cycle_at, seq.cycle_of).c_str());
    s.ended = true;
    return s;
  }
  const text::Number next = text::next_term(made.last);
  arith::UMOV(next.get(), s.n);
  if (arith::UCMP(s.n, arith::one) == 0) {
    std::printf("The sequence reaches 1 at term %d\n", s.next);
    s.ended = true;
  }
  return s;
}

// Whether `path` names a sequence file rather than a text: by its ending,
// in any case, as seqaudit takes it.
bool ends_in_alq(const std::string& path) {
  const std::string file = path.substr(path.rfind('/') + 1);
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ending = file.substr(dot);
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == ".alq";
}

}  // namespace

namespace {

int generate(int argc, char** argv) {
  // Whatever the library shows as it goes belongs on the status line, and
  // whatever it asks about stopping is the user's to answer.
  arith::Environment environment = host::library_environment();
  environment.progress = show_method;
  environment.stop_requested = user_asked_to_stop;
  arith::set_environment(environment);

  const Request request = parse_command_line(argc, argv);
  std::string file_name = request.start;
  Target target;
  Sequence s = !request.extend ? begin_new(request.start, file_name)
               : ends_in_alq(request.start)
                   ? begin_extension(file_name, request.size_limit, target.old)
                   : begin_from_text(request.start, request.size_limit, file_name, target);
  target.replaces = target.replaces && request.extend;
  const int first = s.next;
  if (request.extend && !target.text_is_new && first >= request.terms) {
    std::printf("%s covers %s already; it is left as it was\n", file_name.c_str(), plural(first, "term").c_str());
    return host::checked_exit_status(0);
  }

  const bool stopped = continue_sequence(s, request.terms, request.effort, request.size_limit);
  status.clear();
  const int signal = host::stop_signal();
  const int term = s.next;
  if (stopped) {
    std::printf("Stopped at term %d: %s\n", term,
                term == first && !target.text_is_new ? "nothing written" : (plural(term, "term") + " written").c_str());
  }
  if (term == first && !target.text_is_new) {
    if (!stopped) std::fprintf(stderr, "Nothing written\n");
    if (signal != 0) host::end_by_signal(signal);
    host::fatal_exit(1);
  }

  const std::string bytes = checker::image_bytes(s.image);
  if (target.replaces) {
    // Whatever changed the file since it was read is not overwritten.
    switch (host::replace_if_unchanged(host::link_target(file_name), target.old, bytes)) {
      case host::ReplaceResult::replaced:
        break;
      case host::ReplaceResult::changed:
        fail("%s changed while it was extended; it is left as it is\n", file_name);
      case host::ReplaceResult::failed:
        fail_because("Couldn't write", file_name);
    }
  } else if (!host::write_file_atomically(file_name, bytes, true)) {
    if (errno == EEXIST) fail("%s exists already; it is not overwritten\n", file_name);
    fail_because("Couldn't write", file_name);
  }
  std::printf("Wrote %s: %s, ", file_name.c_str(), plural(term, "term").c_str());
  if (s.last_with_records < 0) {
    std::printf("none with records\n");
  } else {
    std::printf("the last with records is term %d\n", s.last_with_records);
  }
  if (signal != 0) host::end_by_signal(signal);
  return host::checked_exit_status(0);
}

}  // namespace

int main(int argc, char** argv) {
  host::start_program("seqgen");
  host::catch_stop_signals();
  try {
    return generate(argc, argv);
  } catch (const std::bad_alloc&) {
    // A file is written only whole, once its terms are computed.
    return host::out_of_memory_status();
  }
}
