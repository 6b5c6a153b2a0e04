// seqdump [-o FILE] FILE...: sequence files as text, one line a term
// ("INDEX . TERM = FACTORS"), as far as the audit's walk reaches and on while
// a term factors completely without a record.
// seqdump --summary [--tsv] [-o FILE] DIR|FILE...: one row per sequence
// about its last term, and which sequence of the table it runs into.
// It only reads: no sequence file, log or run log is ever written.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "arith.h"
#include "audit/sequence_files.h"
#include "audit/sequence_image.h"
#include "audit/start_number.h"
#include "audit/sequence_file.h"
#include "host/command_line.h"
#include "host/files.h"
#include "host/library_environment.h"
#include "host/program.h"
#include "text/dump.h"
#include "text/summary.h"

namespace {

const char kUsage[] =
    "Usage: seqdump [-o FILE] [--no-size-limit] FILE.alq...\n"
    "       seqdump --summary [--tsv] [-o FILE] [--no-size-limit] DIR|FILE.alq...\n"
    "Writes each sequence file as text, one line INDEX . TERM = FACTORS a term,\n"
    "or with --summary one row per sequence about its last term; to standard\n"
    "output, or to FILE, which is replaced whole, and only when every file was\n"
    "dumped whole; FILE is never a sequence file. A file of 64000 bytes or more\n"
    "is read only with --no-size-limit, as seqaudit reads it.\n";

struct Options {
  bool summary = false;
  bool tsv = false;
  std::size_t size_limit = 0;
  std::string output;
  std::vector<std::string> operands;
};

Options parse_options(int argc, char** argv) {
  const host::CommandLine line =
      host::standard_command_line(argc, argv,
                                  {{'\0', "summary", host::OptionRule::Value::none},
                                   {'\0', "tsv", host::OptionRule::Value::none},
                                   {'o', "output", host::OptionRule::Value::required},
                                   {'\0', "no-size-limit", host::OptionRule::Value::none}},
                                  "seqdump", kUsage);
  Options o;
  o.summary = line.has("summary");
  o.tsv = line.has("tsv");
  o.size_limit = checker::audit_size_limit(line.has("no-size-limit"));
  if (const host::GivenOption* out = line.last("output")) o.output = *out->value;
  o.operands = line.operands;
  if (o.operands.empty()) host::refuse_command_line("seqdump", "no sequence file named", kUsage);
  if (o.tsv && !o.summary) host::refuse_command_line("seqdump", "--tsv goes with --summary", kUsage);
  return o;
}

std::string file_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `path` names a file that seqaudit would audit, by its own name
// or, for a link, by the name of the file it leads to.
bool names_sequence_file(const std::string& path) {
  if (checker::is_sequence_file_name(file_part(path))) return true;
  char target[PATH_MAX];
  return ::realpath(path.c_str(), target) != nullptr && checker::is_sequence_file_name(file_part(target));
}

struct Sequence {
  text::Number start;
  text::Dump dump;
};

// Dumps one file; false (after its message) when it could not be read.
bool dump_file(const std::string& path, std::size_t size_limit, Sequence& seq) {
  const std::string shown = checker::printable_name(path);
  host::now_reading(shown);
  const std::string name = checker::base_name(file_part(path));
  if (!checker::start_number(name, seq.start.get())) {
    std::fprintf(stderr, "%s: not a start number\n", shown.c_str());
    return false;
  }
  checker::SequenceImage image;
  switch (image.load(path, size_limit)) {
    case checker::SequenceImage::Load::cannot_open:
      std::fprintf(stderr, "Couldn't open %s\n", shown.c_str());
      return false;
    case checker::SequenceImage::Load::too_large: {
      const std::string why = checker::too_large_text(shown, size_limit, "dump");
      if (size_limit == checker::audit_size_limit(false))
        std::fprintf(stderr, "%s: Error: %s (--no-size-limit reads it)\n", shown.c_str(), why.c_str());
      else
        std::fprintf(stderr, "Error: %s\n", why.c_str());
      return false;
    }
    case checker::SequenceImage::Load::ok:
      break;
  }
  seq.dump = text::dump_sequence(image, seq.start.get(), checker::printable_name(name));
  for (const std::string& m : seq.dump.messages) std::fputs(m.c_str(), stderr);
  return true;
}

// The operands as files: a directory stands for its sequence files.
std::vector<std::string> files_of(const std::vector<std::string>& operands) {
  std::vector<std::string> files;
  for (const std::string& operand : operands) {
    const std::optional<std::vector<std::string>> names = checker::sequence_files(operand);
    if (!names) {
      files.push_back(operand);
      continue;
    }
    for (const std::string& name : *names) files.push_back(operand + "/" + name);
  }
  return files;
}

int dump(int argc, char** argv) {
  arith::set_environment(host::library_environment());
  const Options o = parse_options(argc, argv);
  if (!o.output.empty() && names_sequence_file(o.output))
    host::refuse_command_line("seqdump", "-o " + checker::printable_name(o.output) +
                                             " names a sequence file; seqdump never writes over one",
                              kUsage);
  arith::read_primetable();

  bool all_right = true;
  std::string out;
  std::vector<text::SummaryRow> rows;
  text::MergeSearch merges;
  for (const std::string& path : o.summary ? files_of(o.operands) : o.operands) {
    Sequence seq;
    if (!dump_file(path, o.size_limit, seq)) {
      all_right = false;
      continue;
    }
    all_right = all_right && !seq.dump.faulty;
    if (o.summary) {
      if (seq.dump.lines.empty()) continue;
      rows.push_back(text::summary_row(text::decimal(seq.start.get()), seq.dump.lines.back()));
      merges.add(seq.start.get(), seq.dump.lines);
      continue;
    }
    for (const text::TermLine& line : seq.dump.lines) out += text::format_term_line(line);
  }
  if (o.summary) {
    text::note_merges(merges, rows);
    out = o.tsv ? text::format_tsv(rows) : text::format_table(rows);
  }

  if (o.output.empty()) {
    std::fputs(out.c_str(), stdout);
  } else if (!all_right) {
    // A part of the text in place of a whole one would pass for all of it.
    std::fprintf(stderr, "%s is left as it was: not every file could be dumped whole\n", o.output.c_str());
  } else if (!host::write_named_file(o.output, out)) {
    std::fprintf(stderr, "Couldn't write %s: %s\n", o.output.c_str(), std::strerror(errno));
    return 1;
  }
  return host::checked_exit_status(all_right ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  host::start_program("seqdump");
  try {
    return dump(argc, argv);
  } catch (const std::bad_alloc&) {
    // The text is written only once it is whole: nothing of it is out.
    return host::out_of_memory_status();
  }
}
