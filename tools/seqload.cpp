// seqload [-C DIR] [--force] [--no-size-limit] FILE...: sequences as text (lines
// "INDEX . TERM = FACTORS") into sequence files. Every line of a text is
// verified with the library before anything is written: its factors are
// primes, ascending, and multiply to its term (on an open last line, to a
// divisor of it), and every term is sigma(previous) - previous. The file is
// START.alq, START being the term of line 0; --force replaces one only while
// it holds what it held when seqload started.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "arith.h"
#include "checker/seq_audit.h"
#include "checker/sequence_file.h"
#include "host/command_line.h"
#include "host/files.h"
#include "host/library_environment.h"
#include "host/pause_point.h"
#include "host/program.h"
#include "text/number.h"
#include "text/sequence_records.h"
#include "text/sequence_text.h"

namespace {

// Far more than the text of any sequence whose file seqaudit reads.
constexpr std::size_t kMaxTextBytes = 64 << 20;

const char kUsage[] =
    "Usage: seqload [-C DIR] [--force] [--no-size-limit] FILE...\n"
    "Verifies each text of lines INDEX . TERM = FACTORS and writes it as the\n"
    "sequence file START.alq (START the term of line 0) in the working directory,\n"
    "or in DIR. An existing file is replaced only with --force, and only while it\n"
    "holds what it held when seqload started. A file of 64000 bytes or more,\n"
    "which seqaudit reads only with --no-size-limit, is written only with\n"
    "--no-size-limit too (up to 64 MiB).\n";

struct Options {
  std::string dir = ".";
  bool force = false;
  bool size_limit = true;
  std::vector<std::string> files;
};

Options parse_options(int argc, char** argv) {
  const host::CommandLine line =
      host::standard_command_line(argc, argv,
                                  {{'C', "directory", host::OptionRule::Value::required},
                                   {'\0', "force", host::OptionRule::Value::none},
                                   {'\0', "no-size-limit", host::OptionRule::Value::none}},
                                  "seqload", kUsage);
  Options o;
  if (const host::GivenOption* d = line.last("directory")) o.dir = *d->value;
  o.force = line.has("force");
  o.size_limit = !line.has("no-size-limit");
  o.files = line.operands;
  if (o.files.empty()) host::refuse_command_line("seqload", "no text named", kUsage);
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
  struct stat st;
  // No file, or none that can be looked at: only a new file is made then,
  // where none exists, and its write says what is wrong.
  if (::lstat(path.c_str(), &st) != 0) return h;
  h.state = HeldAtStart::State::unreadable;
  if (!S_ISREG(st.st_mode)) {
    h.why = "not a regular file";
    return h;
  }
  errno = 0;
  switch (host::read_regular_file(path, checker::audit_size_limit(true), h.bytes)) {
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
    std::string bytes;
    text::Number start;
    if (host::read_regular_file(file, kMaxTextBytes, bytes, true) != host::ReadResult::ok ||
        !text::first_term(bytes, start))
      continue;
    const std::string path = sequence_path(start.get(), o);
    if (run.at_start.count(path) == 0) run.at_start.emplace(path, held_at_start(path));
  }
}

// Writes the records of the text `file` as the sequence file at `path`:
// a new file, or with --force one that replaces the file as it was at
// start. False (after its message) when nothing was written.
bool write_sequence_file(const std::string& file, const std::string& path, const std::string& records,
                         const Options& o, Run& run) {
  if (const auto first = run.written_from.find(path); first != run.written_from.end()) {
    std::fprintf(stderr, "%s: %s was written from %s in this run\n", file.c_str(), path.c_str(),
                 first->second.c_str());
    return false;
  }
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
  switch (result) {
    case host::ReplaceResult::replaced:
      run.written_from.emplace(path, file);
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

// Loads one text; false (after its messages) when nothing was written.
bool load(const std::string& file, const Options& o, Run& run) {
  std::string bytes;
  switch (host::read_regular_file(file, kMaxTextBytes, bytes, true)) {
    case host::ReadResult::cannot_open:
      std::fprintf(stderr, "%s: cannot be read: %s\n", file.c_str(),
                   errno != 0 ? std::strerror(errno) : "not a regular file");
      return false;
    case host::ReadResult::too_large:
      std::fprintf(stderr, "%s: too large for the text of a sequence\n", file.c_str());
      return false;
    case host::ReadResult::ok:
      break;
  }
  const text::SequenceText seq = text::read_sequence_text(bytes);
  for (const text::Problem& p : seq.problems) complain(file, p.line, p.what);
  if (!seq.problems.empty()) return false;

  std::vector<arith::uint> image;
  const std::string refused = text::sequence_records(seq, checker::audit_size_limit(!o.size_limit), image);
  const std::string name = text::decimal(seq.lines[0].term.get()) + ".alq";
  if (!refused.empty()) {
    std::fprintf(stderr, "%s: %s not written: %s\n", file.c_str(), name.c_str(), refused.c_str());
    return false;
  }
  const std::string path = sequence_path(seq.lines[0].term.get(), o);
  if (const auto first = run.written_from.find(path); first != run.written_from.end()) {
    std::fprintf(stderr, "%s: %s was written from %s in this run\n", file.c_str(), path.c_str(),
                 first->second.c_str());
    return false;
  }
  if (!write_sequence_file(file, path, checker::image_bytes(image), o, run)) return false;
  const std::size_t terms = seq.lines.size();
  std::printf("Wrote %s: %zu term%s%s\n", path.c_str(), terms, terms == 1 ? "" : "s",
              seq.open ? ", the last one open" : "");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  host::start_program("seqload");
  arith::set_environment(host::library_environment());
  const Options o = parse_options(argc, argv);
  Run run;
  if (o.force) remember_files(o, run);
  bool all = true;
  for (const std::string& file : o.files) {
    errno = 0;
    all = load(file, o, run) && all;
  }
  return host::checked_exit_status(all ? 0 : 1);
}
