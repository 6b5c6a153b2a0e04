#include "seqgen/file_job.h"

#include <cctype>
#include <memory>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "audit/limits.h"
#include "audit/sequence_file.h"
#include "audit/start_number.h"
#include "generate/extension.h"
#include "host/files.h"
#include "host/program.h"
#include "text/file_agreement.h"
#include "text/line_check.h"
#include "text/number.h"
#include "text/sequence_records.h"
#include "text/sequence_text.h"

namespace seqgen {

namespace {

std::string plural(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string cycle_text(int term, int earlier) {
  return "The sequence enters a cycle at term " + std::to_string(term) + ": term " + std::to_string(term) +
         " is term " + std::to_string(earlier) + " again";
}

constexpr Talk::Stream kError = Talk::Stream::err;

// Checked before the work as well as at the write, so that hours of
// factoring are not spent on a file that cannot be written. Errors go to
// standard error, where they do not mix with what a run reports of the
// sequence.
bool directory_writable(const std::string& path, Talk& talk) {
  const std::string dir = host::directory_of(path);
  if (host::directory_writable(dir)) return true;
  talk.about("No file can be written in " + (dir == "." ? std::string("this directory") : dir) + " (" +
             std::strerror(errno) + "); nothing was computed",
             kError);
  return false;
}

// Reads `path` whole, or says why not; `too_large` is what is said of a
// file of `limit` bytes or more. `follow` takes a link to a regular file as
// that file.
bool read_whole(const std::string& path, const std::string& shown, std::size_t limit, std::string& bytes,
                const std::string& too_large, Talk& talk, bool follow = false) {
  host::now_reading(path);
  errno = 0;
  switch (host::read_regular_file(path, limit, bytes, follow)) {
    case host::ReadResult::cannot_open:
      talk.naming("Couldn't open " + shown + ": " + (errno == 0 ? "not a regular file" : std::strerror(errno)),
                  kError);
      return false;
    case host::ReadResult::too_large:
      talk.naming(shown + too_large, kError);
      return false;
    case host::ReadResult::ok:
      break;
  }
  return true;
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

std::optional<FileJob> begin_sequence_file(const std::string& path, const std::string& shown, const Request& request,
                                           Talk& talk, int& status);

// A text to extend, verified as seqload verifies it: its complete terms are
// the records of START.alq in the working directory, and the sequence is
// taken up at its open last term, whose known factors are divided out before
// the rest is factored (so that factors that took hours are not looked for
// again), or after its last term. An existing START.alq is replaced only
// when the text agrees with it and goes further; one that covers all the
// text says is extended instead.
std::optional<FileJob> begin_text(const std::string& path, const std::string& shown, const Request& request,
                                  Talk& talk, int& status) {
  status = 1;
  std::string bytes;
  if (!read_whole(path, shown, text::kMaxTextBytes, bytes, " is too large for the text of a sequence; nothing was computed",
                  talk, true))
    return std::nullopt;
  arith::fill_primetable();
  const text::SequenceText seq = text::read_sequence_text(bytes);
  bytes.clear();
  bytes.shrink_to_fit();
  for (const text::Problem& p : seq.problems)
    talk.naming(shown + ":" + std::to_string(p.line) + ": " + p.what, kError);
  if (!seq.problems.empty()) {
    talk.naming(shown + " does not check; nothing was computed", kError);
    return std::nullopt;
  }
  text::SequenceRecords made;
  const std::string refused = text::sequence_records(seq, request.size_limit, made);
  // An open term 0 makes no file for seqload, but is where an extension begins.
  if (!refused.empty() && !(made.open && made.terms == 0)) {
    talk.naming(shown + ": " + refused + "; nothing was computed", kError);
    return std::nullopt;
  }
  FileJob job;
  job.path = text::decimal(seq.lines[0].term.get()) + ".alq";
  job.shown = job.path;
  if (!directory_writable(job.path, talk)) return std::nullopt;

  if (host::path_exists(job.path)) {
    if (!read_whole(job.path, job.shown, request.size_limit, job.old_bytes, " is too large for seqaudit; it is not extended",
                    talk))
      return std::nullopt;
    // The complete terms are held against the file; an open term is the
    // text's to take up where the file does not reach it.
    text::SequenceText complete = seq;
    if (made.open) {
      complete.lines.pop_back();
      complete.open = false;
    }
    const text::Agreement a = complete.lines.empty() ? text::Agreement{text::Standing::goes_further, -1}
                                                     : text::compare_with_file(complete, job.old_bytes);
    if (a.standing == text::Standing::disagrees) {
      talk.naming(shown + ":" + std::to_string(seq.line_numbers[static_cast<std::size_t>(a.term)]) +
                      ": disagrees with " + job.path + " at term " + std::to_string(a.term) + "; nothing was computed",
                  kError);
      return std::nullopt;
    }
    if (a.standing == text::Standing::covered && (!made.open || a.term >= made.last.index))
      return begin_sequence_file(job.path, job.path, request, talk, status);
    job.replaces = true;
  }
  job.new_terms = true;

  generate::Sequence& s = job.sequence;
  s.image = made.image;
  s.next = static_cast<int>(made.terms);
  auto list = std::make_unique<text::FactorList>();
  for (std::size_t k = 0; k < made.terms; ++k) {
    const text::TermLine& line = k + 1 == seq.lines.size() ? made.last : seq.lines[k];
    text::to_factor_list(line, *list);
    std::vector<arith::uint> records;
    audit::append_term_records(records, line.index, list->p, list->alfa, list->count);
    if (!records.empty()) s.last_with_records = line.index;
    s.earlier.emplace(line.term, generate::EarlierTerm{line.index, std::move(records)});
  }
  job.first = s.next;
  status = 0;
  if (made.open) {
    arith::UMOV(made.last.term.get(), s.n);
    text::to_factor_list(made.last, s.known);
    s.first_open = s.next;
    return job;
  }
  if (seq.cycle_at >= 0) {
    talk.about(cycle_text(seq.cycle_at, seq.cycle_of));
    job.ended = true;
    return job;
  }
  const text::Number next = text::next_term(made.last);
  arith::UMOV(next.get(), s.n);
  if (arith::UCMP(s.n, arith::one) == 0) {
    talk.about("The sequence reaches 1 at term " + std::to_string(s.next));
    job.ended = true;
  }
  return job;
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
             std::to_string(audit::kTermTagSpan) +
             " in a row, which the term tags of the records cannot span; the sequence ends before term " + term;
    case generate::EndKind::file_too_large:
      return "Term " + term + " would make the file too large for seqaudit; the sequence ends before it";
  }
  return "";
}

}  // namespace

std::optional<FileJob> begin_new(const std::string& start, Talk& talk, int& status) {
  status = 1;
  arith::big n;
  if (!audit::start_number(start, n) || audit::term_too_large(n))
    refuse("START must be a decimal number from 2 to below 2^780: " + start.substr(0, 40));
  FileJob job;
  job.path = std::string(arith::number_to_string(n, 10)) + ".alq";
  job.shown = job.path;
  if (!directory_writable(job.path, talk)) return std::nullopt;
  if (host::path_exists(job.path)) {
    talk.naming(job.path + " exists already; it is not overwritten", kError);
    return std::nullopt;
  }
  arith::fill_primetable();
  job.sequence = generate::new_sequence(n);
  status = 0;
  return job;
}

namespace {

std::optional<FileJob> begin_sequence_file(const std::string& path, const std::string& shown, const Request& request,
                                           Talk& talk, int& status) {
  status = 1;
  FileJob job;
  job.path = path;
  job.shown = shown;
  job.replaces = true;
  const std::string base = audit::base_name(path.substr(path.rfind('/') + 1));
  arith::big start;
  if (!audit::start_number(base, start)) {
    talk.naming(shown + " is not named by a start number; nothing was computed", kError);
    return std::nullopt;
  }
  // A link to the file extends the file it leads to.
  if (!directory_writable(host::link_target(path), talk)) return std::nullopt;
  if (!read_whole(path, shown, request.size_limit, job.old_bytes, " is too large for seqaudit; it is not extended", talk,
                  true))
    return std::nullopt;
  // Records appended after half a word would be read out of step.
  if (job.old_bytes.size() % 2 != 0) {
    talk.naming(shown + " ends in half a word; it is not extended", kError);
    return std::nullopt;
  }
  arith::fill_primetable();

  generate::TakeUp taken = generate::take_up(job.old_bytes, start, base);
  status = 0;
  switch (taken.end) {
    case generate::TakeUpEnd::take_up:
      break;
    case generate::TakeUpEnd::needs_repair:
      talk.naming(shown + " needs repair; it is not extended. seqaudit finds:", kError);
      talk.lines(taken.findings, kError);
      status = 1;
      return std::nullopt;
    case generate::TakeUpEnd::cycle:
      talk.naming(cycle_text(taken.term, taken.earlier) + "; " + shown + " is left as it was");
      return std::nullopt;
    case generate::TakeUpEnd::reached_one:
      talk.naming("The sequence reaches 1 at term " + std::to_string(taken.term) + "; " + shown + " is left as it was");
      return std::nullopt;
    case generate::TakeUpEnd::term_too_large:
      talk.naming("Term " + std::to_string(taken.term) + " reaches 2^780; " + shown + " is left as it was");
      return std::nullopt;
  }
  job.sequence = std::move(taken.sequence);
  job.first = job.sequence.next;
  if (job.first >= request.terms) {
    talk.naming(shown + " covers " + plural(job.first, "term") + " already; it is left as it was");
    return std::nullopt;
  }
  return job;
}

}  // namespace

std::optional<FileJob> begin_extension(const std::string& path, const std::string& shown, const Request& request,
                                       Talk& talk, int& status) {
  return ends_in_alq(path) ? begin_sequence_file(path, shown, request, talk, status)
                           : begin_text(path, shown, request, talk, status);
}

TermFactoring::TermFactoring(const Request& request, arith::StopCheck stop) : library_(arith::FactorWatch{}) {
  arith::FactorWatch& w = library_.watch();
  w.seconds = static_cast<double>(request.effort);
  w.stop = stop;
  w.threads = static_cast<int>(request.jobs);
  if (request.factor_command)
    outside_ = std::make_unique<generate::CommandFactoring>(*request.factor_command, request.factor_above, library_);
}

Finished finish(FileJob& job, const generate::Ending& ending, const Request& request, Talk& talk) {
  if (const std::string line = ending_text(ending, request.effort); !line.empty()) talk.about(line);
  const bool stopped = ending.kind == generate::EndKind::stopped;
  const int term = job.sequence.next;
  const bool nothing = term == job.first && !job.new_terms;
  if (stopped) {
    talk.about("Stopped at term " + std::to_string(term) + ": " +
               (nothing ? "nothing written" : plural(term, "term") + " written"));
  }
  if (nothing) {
    if (!stopped) talk.about("Nothing written", kError);
    return Finished::nothing_written;
  }

  const std::string bytes = audit::image_bytes(job.sequence.image);
  if (job.replaces) {
    // Whatever changed the file since it was read is not overwritten.
    switch (host::replace_if_unchanged(host::link_target(job.path), job.old_bytes, bytes)) {
      case host::ReplaceResult::replaced:
        break;
      case host::ReplaceResult::changed:
        talk.naming(job.shown + " changed while it was extended; it is left as it is", kError);
        return Finished::not_written;
      case host::ReplaceResult::failed:
        talk.naming("Couldn't write " + job.shown + ": " + std::strerror(errno), kError);
        return Finished::not_written;
    }
  } else if (!host::write_file_atomically(job.path, bytes, true)) {
    talk.naming(errno == EEXIST ? job.shown + " exists already; it is not overwritten"
                                : "Couldn't write " + job.shown + ": " + std::strerror(errno),
                kError);
    return Finished::not_written;
  }
  const int last = job.sequence.last_with_records;
  talk.naming("Wrote " + job.shown + ": " + plural(term, "term") + ", " +
              (last < 0 ? std::string("none with records") : "the last with records is term " + std::to_string(last)));
  return Finished::written;
}

}  // namespace seqgen
