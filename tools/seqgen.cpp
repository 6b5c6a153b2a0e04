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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arith.h"
#include "audit/limits.h"
#include "audit/sequence_file.h"
#include "audit/start_number.h"
#include "host/command_line.h"
#include "host/fatal.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/library_environment.h"
#include "host/program.h"
#include "host/status_line.h"
#include "host/stop_signals.h"
#include "generate/extension.h"
#include "generate/sequence.h"
#include "generate/term_factoring.h"
#include "text/term_line.h"

namespace {

using arith::big;
using arith::word;

constexpr int kDefaultTerms = 100;
// As many terms as a text of the sequence can number.
constexpr int kMaxTerms = text::kMaxTermIndex + 1;
constexpr long kDefaultEffort = 60;
constexpr unsigned kMaxEffort = 1000000;

const char kUsage[] =
    "Usage: seqgen [--effort SECONDS] [--no-size-limit] START [TERMS]\n"
    "       seqgen [--effort SECONDS] [--no-size-limit] --extend START.alq TERMS\n"
    "Writes START.alq, the aliquot sequence of START (a decimal number from 2 to\n"
    "below 2^780), covering TERMS terms (1 to 100000000, default 100). With --extend,\n"
    "continues the sequence of the file START.alq to TERMS terms in all.\n"
    "  --effort SECONDS  time for factoring one term, 1 to 1000000 (default 60)\n"
    "  --no-size-limit   writes and extends files of 64000 bytes or more (below\n"
    "                    64 MiB), which seqaudit reads only with --no-size-limit\n"
    "  -h, --help        this text\n"
    "  --version         the program's version\n";

[[noreturn]] void refuse(const std::string& what) { host::refuse_command_line("seqgen", what, kUsage); }

// A decimal count from 1 to `max`, or the usage error that names it.
long count_argument(const char* name, const std::string& text, unsigned max) {
  const std::optional<unsigned> value = host::parse_count(text, max);
  if (!value || *value == 0) refuse(std::string(name) + " must be 1 to " + std::to_string(max) + ": " + text);
  return static_cast<long>(*value);
}

bool start_argument(const std::string& text, word* n) {
  return checker::start_number(text, n) && !checker::term_too_large(n);
}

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
  std::snprintf(text, sizeof text, "Term %5d: %3d digits ", term, generate::digits_of(n));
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
  const host::CommandLine line =
      host::standard_command_line(argc, argv,
                                  {{'\0', "effort", host::OptionRule::Value::required},
                                   {'\0', "extend", host::OptionRule::Value::required},
                                   {'\0', "no-size-limit", host::OptionRule::Value::none}},
                                  "seqgen", kUsage);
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

[[noreturn]] void fail(const char* format, const std::string& name) {
  std::printf(format, name.c_str());
  host::fatal_exit(1);
}

void check_directory(const std::string& path) {
  // Checked before the work as well as at the write, so that hours of
  // factoring are not spent on a file that cannot be written.
  const std::string dir = host::directory_of(path);
  if (host::directory_writable(dir)) return;
  std::printf("No file can be written in %s (%s); nothing was computed\n",
              dir == "." ? "this directory" : dir.c_str(), std::strerror(errno));
  host::fatal_exit(1);
}

// A new file: the sequence from its start number.
generate::Sequence begin_new(const std::string& start, std::string& file_name) {
  big n;
  if (!start_argument(start, n))
    refuse("START must be a decimal number from 2 to below 2^780: " + start.substr(0, 40));
  file_name = std::string(arith::number_to_string(n, 10)) + ".alq";
  check_directory(file_name);
  struct stat st;
  if (lstat(file_name.c_str(), &st) == 0) fail("%s exists already; it is not overwritten\n", file_name);
  arith::read_primetable();
  return generate::new_sequence(n);
}

std::string cycle_text(int term, int earlier) {
  return "The sequence enters a cycle at term " + std::to_string(term) + ": term " + std::to_string(term) +
         " is term " + std::to_string(earlier) + " again";
}

// A file to extend, taken up where seqaudit's walk of it ends; a file that
// needs repair is refused with what seqaudit would find in it.
generate::Sequence begin_extension(const std::string& path, std::size_t size_limit, std::string& bytes) {
  const std::string file = path.substr(path.rfind('/') + 1);
  const std::string base = checker::base_name(file);
  big start;
  if (!checker::start_number(base, start)) fail("%s is not named by a start number; nothing was computed\n", path);
  check_directory(path);
  switch (host::read_regular_file(path, size_limit, bytes)) {
    case host::ReadResult::cannot_open:
      fail("Couldn't open %s\n", path);
    case host::ReadResult::too_large:
      fail("%s is too large for seqaudit; it is not extended\n", path);
    case host::ReadResult::ok:
      break;
  }
  // Records appended after half a word would be read out of step.
  if (bytes.size() % 2 != 0) fail("%s ends in half a word; it is not extended\n", path);
  arith::read_primetable();

  generate::TakeUp taken = generate::take_up(bytes, start, base);
  switch (taken.end) {
    case generate::TakeUpEnd::take_up:
      break;
    case generate::TakeUpEnd::needs_repair:
      std::printf("%s needs repair; it is not extended. seqaudit finds:\n%s", path.c_str(), taken.findings.c_str());
      host::fatal_exit(1);
    case generate::TakeUpEnd::cycle:
      std::printf("%s; %s is left as it was\n", cycle_text(taken.term, taken.earlier).c_str(), path.c_str());
      host::fatal_exit(0);
    case generate::TakeUpEnd::reached_one:
      std::printf("The sequence reaches 1 at term %d; %s is left as it was\n", taken.term, path.c_str());
      host::fatal_exit(0);
    case generate::TakeUpEnd::term_too_large:
      std::printf("Term %d reaches 2^780; %s is left as it was\n", taken.term, path.c_str());
      host::fatal_exit(0);
  }
  return std::move(taken.sequence);
}

// The line that says why the computation ended early; empty when it has
// the terms asked for or the user stopped it.
std::string ending_text(const generate::Ending& e, long effort) {
  const std::string term = std::to_string(e.term);
  switch (e.kind) {
    case generate::EndKind::covered:
    case generate::EndKind::stopped:
      return "";
    case generate::EndKind::reached_one:
      return "The sequence reaches 1 at term " + term;
    case generate::EndKind::cycle:
      return cycle_text(e.term, e.earlier);
    case generate::EndKind::term_too_large:
      return "Term " + term + " reaches 2^780; the sequence ends before it";
    case generate::EndKind::not_factored:
      return "Term " + term + " (" + std::to_string(e.digits) + " digits) could not be factored within " +
             std::to_string(effort) + " s; the sequence ends before it";
    case generate::EndKind::refused:
      return "Term " + term + " (" + std::to_string(e.digits) + " digits) was not factored: " + e.why +
             "; the sequence ends before it";
    case generate::EndKind::tag_span:
      return "Terms " + std::to_string(e.from) + " to " + std::to_string(e.term - 1) + " need no record, more than " +
             std::to_string(checker::kTermTagSpan) +
             " in a row, which the term tags of the records cannot span; the sequence ends before term " + term;
    case generate::EndKind::file_too_large:
      return "Term " + term + " would make the file too large for seqaudit; the sequence ends before it";
  }
  return "";
}

// The progress line follows the terms.
class ShowTerms : public generate::TermProgress {
 public:
  void begun(int term, const word* n) override { show_term(term, n); }
};

}  // namespace

int main(int argc, char** argv) {
  host::start_program("seqgen");
  host::catch_stop_signals();
  // Whatever the library shows as it goes belongs on the status line, and
  // whatever it asks about stopping is the user's to answer.
  arith::Environment environment = host::library_environment();
  environment.progress = show_method;
  environment.stop_requested = user_asked_to_stop;
  arith::set_environment(environment);

  const Request request = parse_command_line(argc, argv);
  std::string file_name = request.start;
  std::string old_bytes;
  generate::Sequence s = request.extend ? begin_extension(file_name, request.size_limit, old_bytes)
                                         : begin_new(request.start, file_name);
  const int first = s.next;
  if (request.extend && first >= request.terms) {
    std::printf("%s covers %s already; it is left as it was\n", file_name.c_str(), plural(first, "term").c_str());
    return host::checked_exit_status(0);
  }

  arith::FactorWatch watch;
  watch.seconds = static_cast<double>(request.effort);
  watch.stop = {[](void*) { return user_asked_to_stop(); }, nullptr};
  watch.progress = show_factoring;
  generate::LibraryFactoring factoring(watch);
  ShowTerms shown;
  const generate::Ending ending = generate::continue_sequence(
      s, request.terms, request.size_limit, factoring, {[](void*) { return user_asked_to_stop(); }, nullptr}, &shown);
  status.clear();
  if (const std::string line = ending_text(ending, request.effort); !line.empty()) std::printf("%s\n", line.c_str());
  const bool stopped = ending.kind == generate::EndKind::stopped;
  const int signal = host::stop_signal();
  const int term = s.next;
  if (stopped) {
    std::printf("Stopped at term %d: %s\n", term,
                term == first ? "nothing written" : (plural(term, "term") + " written").c_str());
  }
  if (term == first) {
    if (!stopped) std::printf("Nothing written\n");
    if (signal != 0) host::end_by_signal(signal);
    host::fatal_exit(1);
  }

  const std::string bytes = checker::image_bytes(s.image);
  if (request.extend) {
    // Whatever changed the file since it was read is not overwritten.
    switch (host::replace_if_unchanged(file_name, old_bytes, bytes)) {
      case host::ReplaceResult::replaced:
        break;
      case host::ReplaceResult::changed:
        fail("%s changed while it was extended; it is left as it is\n", file_name);
      case host::ReplaceResult::failed:
        fail("Couldn't write %s\n", file_name);
    }
  } else if (!host::write_file_atomically(file_name, bytes, true)) {
    if (errno == EEXIST) fail("%s exists already; it is not overwritten\n", file_name);
    fail("Couldn't write %s\n", file_name);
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
