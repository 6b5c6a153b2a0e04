// seqload [-C DIR] [--force | --update] [--no-size-limit] FILE...: sequences as
// text (lines "INDEX . TERM = FACTORS") into sequence files. Every line of a
// text is verified with the library before anything is written: its factors
// are primes, ascending, and multiply to its term (on an open last line, to a
// divisor of it), and every term is sigma(previous) - previous. The file is
// START.alq, START being the term of line 0; --force replaces one only while
// it holds what it held when seqload started, and with --update an existing
// file is replaced by a newer text of its sequence, one that agrees with it on
// every term it covers and goes further.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "arith.h"
#include "audit/sequence_file.h"
#include "host/command_line.h"
#include "host/file_status.h"
#include "host/directory_listing.h"
#include "host/file_reading.h"
#include "host/file_replacement.h"
#include "binding/library_environment.h"
#include "host/line_reader.h"
#include "host/pause_point.h"
#include "host/program.h"
#include "text/file_agreement.h"
#include "text/number.h"
#include "text/sequence_records.h"
#include "text/sequence_text.h"

namespace {

using text::kMaxTextBytes;

const char kHead[] =
    "Usage: seqload [-C DIR] [--force | --update] [--no-size-limit] FILE...\n"
    "Verifies each text of lines INDEX . TERM = FACTORS and writes its complete\n"
    "terms as the sequence file START.alq (START the term of line 0) in the\n"
    "working directory, or in DIR; an open last term is left out, and said.\n";

const std::vector<host::OptionRule> kOptions = {
    {'C', "directory", host::OptionRule::Value::required, "DIR", "write the sequence files into DIR"},
    {'\0', "force", host::OptionRule::Value::none, nullptr,
     "replace an existing file still as it was at start"},
    {'\0', "update", host::OptionRule::Value::none, nullptr,
     "replace an existing file by a text that goes further"},
    {'\0', "no-size-limit", host::OptionRule::Value::none, nullptr,
     "write files of 64000 bytes or more (below 64 MiB)"},
};

const std::string& usage() {
  static const std::string text = host::usage_text(kHead, kOptions);
  return text;
}

struct Options {
  std::string dir = ".";
  bool force = false;
  bool update = false;
  bool size_limit = true;
  std::vector<std::string> files;
};

Options parse_options(int argc, char** argv) {
  const host::CommandLine line = host::standard_command_line(argc, argv, kOptions, "seqload", usage());
  Options o;
  if (const host::GivenOption* d = line.last("directory")) o.dir = *d->value;
  o.force = line.has("force");
  o.update = line.has("update");
  if (o.force && o.update) host::refuse_command_line("seqload", "--force and --update exclude each other", usage());
  o.size_limit = !line.has("no-size-limit");
  o.files = line.operands;
  if (o.files.empty()) host::refuse_command_line("seqload", "no text named", usage());
  return o;
}

void complain(const std::string& file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
}

// The sequence file a text is written as: START.alq in the run's directory.
std::string sequence_path(const arith::word* start, const Options& o) {
  const std::string name = text::decimal(start) + ".alq";
  return o.dir == "." ? name : o.dir + "/" + name;
}

// What a sequence file held when seqload started. --force replaces a file
// only while it still holds that, so that nothing another program wrote in
// the meantime is lost.
struct HeldAtStart {
  enum class State { absent, held, unreadable };
  State state = State::absent;
  std::string bytes;  // when held
  std::string why;    // when unreadable
};

HeldAtStart held_at_start(const std::string& path) {
  HeldAtStart h;
  // No file, or none that can be looked at: only a new file is made then,
  // where none exists, and its write says what is wrong.
  const host::EntryKind kind = host::entry_kind(path);
  if (kind == host::EntryKind::missing) return h;
  h.state = HeldAtStart::State::unreadable;
  if (kind != host::EntryKind::regular_file) {
    h.why = "not a regular file";
    return h;
  }
  errno = 0;
  switch (host::read_regular_file(path, audit::audit_size_limit(true), h.bytes)) {
    case host::ReadResult::ok:
      h.state = HeldAtStart::State::held;
      break;
    case host::ReadResult::cannot_open:
      h.why = errno != 0 ? std::strerror(errno) : "not a regular file";
      break;
    case host::ReadResult::too_large:
      h.why = "64 MiB or more";
      break;
  }
  h.bytes.shrink_to_fit();
  return h;
}

// Puts `bytes` at `path` only while the file is as it was at start: still
// holding the same bytes, or, where there was none, still absent.
host::ReplaceResult replace_if_as_at_start(const std::string& path, const HeldAtStart& start,
                                           const std::string& bytes) {
  if (start.state == HeldAtStart::State::held) return host::replace_if_unchanged(path, start.bytes, bytes);
  // The moment a file that appeared meanwhile would be taken for none.
  host::pause_point(host::kPauseBeforeCompare);
  if (host::write_file_atomically(path, bytes, true)) return host::ReplaceResult::replaced;
  return errno == EEXIST ? host::ReplaceResult::changed : host::ReplaceResult::failed;
}

// The run's memory of the sequence files: what each held at start, and
// which text each was written from.
struct Run {
  std::map<std::string, HeldAtStart> at_start;
  std::map<std::string, std::string> written_from;
};

// With --force, what the file each text names held before any text was
// verified. A text that cannot be read or named here is reported when its
// turn comes.
void remember_files(const Options& o, Run& run) {
  for (const std::string& file : o.files) {
    host::LineReader reader;
    text::Number start;
    if (reader.open(file, kMaxTextBytes) != host::LineReader::Open::ok ||
        !text::first_term([&](std::string& line) { return reader.next(line); }, start))
      continue;
    const std::string path = sequence_path(start.get(), o);
    if (run.at_start.count(path) == 0) run.at_start.emplace(path, held_at_start(path));
  }
}

// Whether the file at `path` was written from `file`; says why not.
bool replaced(host::ReplaceResult result, const std::string& file, const std::string& path) {
  switch (result) {
    case host::ReplaceResult::replaced:
      return true;
    case host::ReplaceResult::changed:
      std::fprintf(stderr, "%s changed while it was loaded; it is left as it is\n", path.c_str());
      return false;
    case host::ReplaceResult::failed:
      break;
  }
  std::fprintf(stderr, "%s: couldn't write %s: %s\n", file.c_str(), path.c_str(), std::strerror(errno));
  return false;
}

// Writes the records of the text `file` as the sequence file at `path`:
// a new file, or with --force one that replaces the file as it was at
// start. False (after its message) when nothing was written.
bool write_sequence_file(const std::string& file, const std::string& path, const std::string& records,
                         const Options& o, Run& run) {
  host::ReplaceResult result = host::ReplaceResult::replaced;
  if (o.force) {
    // A text changed since the start may name another file; that one is
    // taken as it is now.
    if (run.at_start.count(path) == 0) run.at_start.emplace(path, held_at_start(path));
    const HeldAtStart& start = run.at_start.at(path);
    if (start.state == HeldAtStart::State::unreadable) {
      std::fprintf(stderr, "%s: %s cannot be read (%s); it is left as it is\n", file.c_str(), path.c_str(),
                   start.why.c_str());
      return false;
    }
    result = replace_if_as_at_start(path, start, records);
  } else if (!host::write_file_atomically(path, records, true)) {
    if (errno == EEXIST) {
      std::fprintf(stderr, "%s: %s exists already; it is replaced only with --force\n", file.c_str(),
                   path.c_str());
      return false;
    }
    result = host::ReplaceResult::failed;
  }
  return replaced(result, file, path);
}

// "250 terms; term 250 is open (C98)": what the file of a text holds, and
// the open term of the text that it leaves out.
std::string extent(const text::TextReading& seq, const text::SequenceRecords& records) {
  const std::size_t terms = records.terms;
  std::string s = std::to_string(terms) + (terms == 1 ? " term" : " terms");
  if (seq.cycle_at >= 0) s += ", a cycle from term " + std::to_string(seq.cycle_at);
  if (records.open)
    s += "; term " + std::to_string(records.last.index) + " is open (" + records.last.rest.token + ")";
  return s;
}

// What became of a text.
enum class Taken { written, covered_already, refused };

// With --update, the existing file of a text as it was read, and the
// text's agreement with it, taken as the lines come.
struct Existing {
  host::ReadResult read = host::ReadResult::ok;
  int error = 0;  // errno of a file that cannot be opened
  std::string bytes;
  std::optional<text::FileAgreement> agreement;
};

// The existing file at `path` replaced by the text's records when the text
// agrees with it and goes further; said in one line either way.
Taken update(const std::string& file, const std::string& path, const text::TextReading& seq,
            const text::SequenceRecords& records, const Existing& existing) {
  const std::string bytes = audit::image_bytes(records.image);
  switch (existing.read) {
    case host::ReadResult::cannot_open:
      std::fprintf(stderr, "%s: couldn't read %s: %s\n", file.c_str(), path.c_str(),
                   existing.error != 0 ? std::strerror(existing.error) : "not a regular file");
      return Taken::refused;
    case host::ReadResult::too_large:
      std::fprintf(stderr, "%s: %s is too large for seqaudit; it is left as it is\n", file.c_str(), path.c_str());
      return Taken::refused;
    case host::ReadResult::ok:
      break;
  }
  const text::Agreement a = existing.agreement->result();
  const int last = records.last.index;
  if (a.standing == text::Standing::disagrees) {
    std::fprintf(stderr, "%s:%d: disagrees with %s at term %d\n", file.c_str(),
                 existing.agreement->disagreeing_line(), path.c_str(), a.term);
    return Taken::refused;
  }
  // A text that goes on only with terms that need no record gives the bytes
  // the file has: it says nothing the file does not.
  if (a.standing == text::Standing::covered || bytes == existing.bytes) {
    std::printf("%s: %s already covers term %d\n", file.c_str(), path.c_str(),
                a.standing == text::Standing::covered ? a.term : last);
    return Taken::covered_already;
  }
  if (!replaced(host::replace_if_unchanged(path, existing.bytes, bytes), file, path)) return Taken::refused;
  std::printf("Updated %s: %s (it covered term %d)\n", path.c_str(), extent(seq, records).c_str(), a.term);
  return Taken::written;
}

// Loads one text; false (after its messages) when it is not taken: a text
// that does not check, or a file not written or replaced as it should be.
bool load(const std::string& file, const Options& o, Run& run) {
  host::LineReader reader;
  switch (reader.open(file, kMaxTextBytes)) {
    case host::LineReader::Open::cannot_open:
      std::fprintf(stderr, "%s: cannot be read: %s\n", file.c_str(),
                   errno != 0 ? std::strerror(errno) : "not a regular file");
      return false;
    case host::LineReader::Open::too_large:
      std::fprintf(stderr, "%s: too large for the text of a sequence\n", file.c_str());
      return false;
    case host::LineReader::Open::ok:
      break;
  }
  // Read as a stream, only as far as its first wrong line, and made into
  // records (and, with --update, held against the existing file) line by
  // line: what is held is the file to be written, never the text.
  const std::size_t size_limit = audit::audit_size_limit(!o.size_limit);
  text::RecordsBuilder builder(size_limit);
  text::Number start;
  std::string path;
  bool updating = false;
  Existing existing;
  const text::TextReading seq = text::read_sequence_text(
      [&](std::string& line) { return reader.next(line); },
      [&](const text::TermLine& line, int number, bool open) {
        if (path.empty()) {
          start = line.term;
          path = sequence_path(start.get(), o);
          updating = o.update && host::path_exists(path);
          if (updating) {
            errno = 0;
            existing.read = host::read_regular_file(path, size_limit, existing.bytes);
            existing.error = errno;
            if (existing.read == host::ReadResult::ok) existing.agreement.emplace(start, existing.bytes);
          }
        }
        builder.add(line, open);
        if (existing.agreement) existing.agreement->take(line, number);
      });
  if (reader.failed()) {
    if (reader.error() == 0)
      std::fprintf(stderr, "%s: too large for the text of a sequence\n", file.c_str());
    else
      std::fprintf(stderr, "%s: cannot be read: %s\n", file.c_str(), std::strerror(reader.error()));
    return false;
  }
  for (const text::Problem& p : seq.problems) complain(file, p.line, p.what);
  if (!seq.problems.empty()) return false;
  if (seq.lines_read > seq.terms) {
    std::printf("%s: %zu lines read; the sequence enters a cycle at term %d: term %d is term %d again\n",
                file.c_str(), seq.lines_read, seq.cycle_at, seq.cycle_at, seq.cycle_of);
  }

  text::SequenceRecords made;
  const std::string refused = builder.finish(made);
  const std::string name = text::decimal(start.get()) + ".alq";
  if (!refused.empty()) {
    std::fprintf(stderr, "%s: %s not written: %s\n", file.c_str(), name.c_str(), refused.c_str());
    return false;
  }
  if (const auto first = run.written_from.find(path); first != run.written_from.end()) {
    std::fprintf(stderr, "%s: %s was written from %s in this run\n", file.c_str(), path.c_str(),
                 first->second.c_str());
    return false;
  }
  const std::string records = audit::image_bytes(made.image);
  if (updating) {
    switch (update(file, path, seq, made, existing)) {
      case Taken::written:
        break;
      case Taken::covered_already:
        return true;
      case Taken::refused:
        return false;
    }
  } else {
    if (!write_sequence_file(file, path, records, o, run)) return false;
    std::printf("Wrote %s: %s\n", path.c_str(), extent(seq, made).c_str());
  }
  run.written_from.emplace(path, file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  host::start_program("seqload");
  arith::set_environment(binding::library_environment());
  const Options o = parse_options(argc, argv);
  arith::fill_primetable();
  Run run;
  if (o.force) remember_files(o, run);
  bool all = true;
  for (const std::string& file : o.files) {
    errno = 0;
    host::now_reading(file);
    try {
      all = load(file, o, run) && all;
    } catch (const std::bad_alloc&) {
      // Nothing is written before a text is verified whole, and a file is
      // only ever replaced whole: the run ends with every file as it was.
      return host::out_of_memory_status();
    }
  }
  return host::checked_exit_status(all ? 0 : 1);
}
