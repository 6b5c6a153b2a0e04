// seqload [-C DIR] [--force] [--no-size-limit] FILE...: sequences as text (lines
// "INDEX . TERM = FACTORS") into sequence files. Every line of a text is
// verified with the library before anything is written: its factors are
// primes, ascending, and multiply to its term (on an open last line, to a
// divisor of it), and every term is sigma(previous) - previous. The file is
// START.alq, START being the term of line 0.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arith.h"
#include "checker/seq_audit.h"
#include "checker/sequence_file.h"
#include "host/command_line.h"
#include "host/files.h"
#include "host/library_environment.h"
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
    "or in DIR. An existing file is replaced only with --force. A file of 64000\n"
    "bytes or more, which seqaudit reads only with --no-size-limit, is written\n"
    "only with --no-size-limit too (up to 64 MiB).\n";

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

// Loads one text; false (after its messages) when nothing was written.
bool load(const std::string& file, const Options& o) {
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
  const std::string path = o.dir == "." ? name : o.dir + "/" + name;
  if (!host::write_file_atomically(path, checker::image_bytes(image), !o.force)) {
    if (errno == EEXIST)
      std::fprintf(stderr, "%s: %s exists already; it is replaced only with --force\n", file.c_str(), path.c_str());
    else
      std::fprintf(stderr, "%s: couldn't write %s: %s\n", file.c_str(), path.c_str(), std::strerror(errno));
    return false;
  }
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
  bool all = true;
  for (const std::string& file : o.files) {
    errno = 0;
    all = load(file, o) && all;
  }
  return host::checked_exit_status(all ? 0 : 1);
}
