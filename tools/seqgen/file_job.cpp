#include "seqgen/file_job.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "audit/limits.h"
#include "audit/sequence_file.h"
#include "audit/start_number.h"
#include "generate/extension.h"
#include "host/files.h"

namespace seqgen {

namespace {

std::string plural(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string cycle_text(int term, int earlier) {
  return "The sequence enters a cycle at term " + std::to_string(term) + ": term " + std::to_string(term) +
         " is term " + std::to_string(earlier) + " again";
}

// Checked before the work as well as at the write, so that hours of
// factoring are not spent on a file that cannot be written.
bool directory_writable(const std::string& path, Talk& talk) {
  const std::string dir = host::directory_of(path);
  if (host::directory_writable(dir)) return true;
  talk.about("No file can be written in " + (dir == "." ? std::string("this directory") : dir) + " (" +
             std::strerror(errno) + "); nothing was computed");
  return false;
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

}  // namespace

std::optional<FileJob> begin_new(const std::string& start, Talk& talk, int& status) {
  status = 1;
  arith::big n;
  if (!checker::start_number(start, n) || checker::term_too_large(n))
    refuse("START must be a decimal number from 2 to below 2^780: " + start.substr(0, 40));
  FileJob job;
  job.path = std::string(arith::number_to_string(n, 10)) + ".alq";
  job.shown = job.path;
  if (!directory_writable(job.path, talk)) return std::nullopt;
  if (host::path_exists(job.path)) {
    talk.naming(job.path + " exists already; it is not overwritten");
    return std::nullopt;
  }
  arith::read_primetable();
  job.sequence = generate::new_sequence(n);
  status = 0;
  return job;
}

std::optional<FileJob> begin_extension(const std::string& path, const std::string& shown, const Request& request,
                                       Talk& talk, int& status) {
  status = 1;
  FileJob job;
  job.path = path;
  job.shown = shown;
  job.extend = true;
  const std::string base = checker::base_name(path.substr(path.rfind('/') + 1));
  arith::big start;
  if (!checker::start_number(base, start)) {
    talk.naming(shown + " is not named by a start number; nothing was computed");
    return std::nullopt;
  }
  if (!directory_writable(path, talk)) return std::nullopt;
  switch (host::read_regular_file(path, request.size_limit, job.old_bytes)) {
    case host::ReadResult::cannot_open:
      talk.naming("Couldn't open " + shown);
      return std::nullopt;
    case host::ReadResult::too_large:
      talk.naming(shown + " is too large for seqaudit; it is not extended");
      return std::nullopt;
    case host::ReadResult::ok:
      break;
  }
  // Records appended after half a word would be read out of step.
  if (job.old_bytes.size() % 2 != 0) {
    talk.naming(shown + " ends in half a word; it is not extended");
    return std::nullopt;
  }
  arith::read_primetable();

  generate::TakeUp taken = generate::take_up(job.old_bytes, start, base);
  status = 0;
  switch (taken.end) {
    case generate::TakeUpEnd::take_up:
      break;
    case generate::TakeUpEnd::needs_repair:
      talk.naming(shown + " needs repair; it is not extended. seqaudit finds:");
      talk.text += taken.findings;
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
  if (stopped) {
    talk.about("Stopped at term " + std::to_string(term) + ": " +
               (term == job.first ? "nothing written" : plural(term, "term") + " written"));
  }
  if (term == job.first) {
    if (!stopped) talk.about("Nothing written");
    return Finished::nothing_written;
  }

  const std::string bytes = checker::image_bytes(job.sequence.image);
  if (job.extend) {
    // Whatever changed the file since it was read is not overwritten.
    switch (host::replace_if_unchanged(job.path, job.old_bytes, bytes)) {
      case host::ReplaceResult::replaced:
        break;
      case host::ReplaceResult::changed:
        talk.naming(job.shown + " changed while it was extended; it is left as it is");
        return Finished::not_written;
      case host::ReplaceResult::failed:
        talk.naming("Couldn't write " + job.shown);
        return Finished::not_written;
    }
  } else if (!host::write_file_atomically(job.path, bytes, true)) {
    talk.naming(errno == EEXIST ? job.path + " exists already; it is not overwritten" : "Couldn't write " + job.path);
    return Finished::not_written;
  }
  const int last = job.sequence.last_with_records;
  talk.naming("Wrote " + job.shown + ": " + plural(term, "term") + ", " +
              (last < 0 ? std::string("none with records") : "the last with records is term " + std::to_string(last)));
  return Finished::written;
}

}  // namespace seqgen
