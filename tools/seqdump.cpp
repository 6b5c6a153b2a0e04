// seqdump [-o FILE] FILE...: sequence files as text, one line a term
// ("INDEX . TERM = FACTORS"), as far as the audit's walk reaches and on while
// a term factors completely without a record.
// seqdump --summary [--tsv | --json] [-o FILE] DIR|FILE...: one row per
// sequence about its last term and where the sequence stands, in numerical
// order of the starts.
// seqdump --svg [-o FILE] FILE [DIR|FILE...]: the graph of the first
// sequence, its merge looked for among the others.
// seqdump --html [-o FILE] DIR|FILE...: the table as a page, with the graph
// of every sequence.
// It only reads: no sequence file, log or run log is ever written.
#include <cerrno>
#include <cstdio>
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
#include "host/clock.h"
#include "host/command_line.h"
#include "host/file_status.h"
#include "host/file_replacement.h"
#include "binding/library_environment.h"
#include "host/program.h"
#include "text/dump.h"
#include "text/sequence_graph.h"
#include "text/status_page.h"
#include "text/summary.h"
#include "text/svg_graph.h"

namespace {

const char kHead[] =
    "Usage: seqdump [-o FILE] [--no-size-limit] FILE.alq...\n"
    "       seqdump --summary [--tsv | --json] [-o FILE] [--no-size-limit] DIR|FILE.alq...\n"
    "       seqdump --svg [-o FILE] [--no-size-limit] FILE.alq [DIR|FILE.alq...]\n"
    "       seqdump --html [-o FILE] [--no-size-limit] DIR|FILE.alq...\n"
    "Writes each sequence file as text, one line INDEX . TERM = FACTORS a term,\n"
    "or with --summary one row per sequence about its last term and where the\n"
    "sequence stands, in numerical order of the starts; with --svg the graph of\n"
    "the first file (the others the table it may run into), with --html the\n"
    "table as a web page with the graph of every sequence.\n";

const std::vector<host::OptionRule> kOptions = {
    {'o', "output", host::OptionRule::Value::required, "FILE",
     "write to FILE, only when every file was dumped whole"},
    {'\0', "summary", host::OptionRule::Value::none, nullptr, "one row per sequence instead of the texts"},
    {'\0', "tsv", host::OptionRule::Value::none, nullptr, "with --summary, tab-separated values"},
    {'\0', "json", host::OptionRule::Value::none, nullptr, "with --summary, one JSON object per sequence"},
    {'\0', "svg", host::OptionRule::Value::none, nullptr, "the graph of the first file, as SVG"},
    {'\0', "html", host::OptionRule::Value::none, nullptr, "the table as a web page with each graph"},
    {'\0', "no-size-limit", host::OptionRule::Value::none, nullptr,
     "read files of 64000 bytes or more, as seqaudit does"},
};

const std::string& usage() {
  static const std::string text = host::usage_text(kHead, kOptions);
  return text;
}

enum class Mode { text, summary, svg, html };

struct Options {
  Mode mode = Mode::text;
  bool tsv = false;
  bool json = false;
  std::size_t size_limit = 0;
  std::string output;
  std::vector<std::string> operands;
};

Options parse_options(int argc, char** argv) {
  const host::CommandLine line = host::standard_command_line(argc, argv, kOptions, "seqdump", usage());
  Options o;
  if (line.has("summary") + line.has("svg") + line.has("html") > 1)
    host::refuse_command_line("seqdump", "--summary, --svg and --html exclude each other", usage());
  if (line.has("summary")) o.mode = Mode::summary;
  if (line.has("svg")) o.mode = Mode::svg;
  if (line.has("html")) o.mode = Mode::html;
  o.tsv = line.has("tsv");
  o.json = line.has("json");
  o.size_limit = audit::audit_size_limit(line.has("no-size-limit"));
  if (const host::GivenOption* out = line.last("output")) o.output = *out->value;
  o.operands = line.operands;
  if (o.operands.empty()) host::refuse_command_line("seqdump", "no sequence file named", usage());
  if (o.tsv && o.mode != Mode::summary) host::refuse_command_line("seqdump", "--tsv goes with --summary", usage());
  if (o.json && o.mode != Mode::summary) host::refuse_command_line("seqdump", "--json goes with --summary", usage());
  if (o.tsv && o.json) host::refuse_command_line("seqdump", "--tsv and --json exclude each other", usage());
  return o;
}

std::string file_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `path` names a file that seqaudit would audit, by its own name
// or, for a link, by the name of the file it leads to.
bool names_sequence_file(const std::string& path) {
  if (audit::is_sequence_file_name(file_part(path))) return true;
  const auto target = host::resolved_path(path);
  return target && audit::is_sequence_file_name(file_part(*target));
}

struct Sequence {
  text::Number start;
  text::Dump dump;
};

// Dumps one file; false (after its message) when it could not be read.
bool dump_file(const std::string& path, std::size_t size_limit, Sequence& seq) {
  const std::string shown = audit::printable_name(path);
  host::now_reading(shown);
  const std::string name = audit::base_name(file_part(path));
  if (!audit::start_number(name, seq.start.get())) {
    std::fprintf(stderr, "%s: not a start number\n", shown.c_str());
    return false;
  }
  audit::SequenceImage image;
  errno = 0;
  switch (image.load(path, size_limit)) {
    case audit::SequenceImage::Load::cannot_open:
      std::fprintf(stderr, "Couldn't open %s: %s\n", shown.c_str(),
                   errno != 0 ? std::strerror(errno) : "not a regular file");
      return false;
    case audit::SequenceImage::Load::too_large: {
      const std::string why = audit::too_large_text(shown, size_limit, "dump");
      if (size_limit == audit::audit_size_limit(false))
        std::fprintf(stderr, "%s: Error: %s (--no-size-limit reads it)\n", shown.c_str(), why.c_str());
      else
        std::fprintf(stderr, "Error: %s\n", why.c_str());
      return false;
    }
    case audit::SequenceImage::Load::ok:
      break;
  }
  seq.dump = text::dump_sequence(image, seq.start.get(), audit::printable_name(name));
  for (const std::string& m : seq.dump.messages) std::fputs(m.c_str(), stderr);
  return true;
}

// The operands as files: a directory stands for its sequence files.
std::vector<std::string> files_of(const std::vector<std::string>& operands) {
  std::vector<std::string> files;
  for (const std::string& operand : operands) {
    const std::optional<std::vector<std::string>> names = audit::sequence_files(operand);
    if (!names) {
      files.push_back(operand);
      continue;
    }
    for (const std::string& name : *names) files.push_back(operand + "/" + name);
  }
  return files;
}

// The sequences of a table: a row each, and with `graphs` a graph each, in
// the order of the files.
struct Table {
  std::vector<text::SummaryRow> rows;
  std::vector<text::SequenceGraph> graphs;
  std::vector<std::size_t> from_file;  // of each row, its place among the files
  bool all_right = true;  // every file read, and none needs repair
  bool whole = true;      // every file read
};

Table table_of(const std::vector<std::string>& files, std::size_t size_limit, bool graphs) {
  Table t;
  text::MergeSearch merges;
  for (std::size_t f = 0; f < files.size(); ++f) {
    Sequence seq;
    if (!dump_file(files[f], size_limit, seq)) {
      t.all_right = false;
      t.whole = false;
      continue;
    }
    t.all_right = t.all_right && seq.dump.repair_at < 0;
    t.from_file.push_back(f);
    t.rows.push_back(text::summary_row(seq.start.get(), seq.dump));
    merges.add(seq.start.get(), seq.dump.lines);
    if (graphs) t.graphs.push_back(text::sequence_graph(t.rows.back().start, seq.dump));
  }
  text::note_merges(merges, t.rows);
  for (std::size_t i = 0; i < t.graphs.size(); ++i) text::mark_status(t.graphs[i], t.rows[i].status);
  return t;
}

bool write_texts(const Options& o, std::string& out, bool& whole) {
  bool all_right = true;
  for (const std::string& path : o.operands) {
    Sequence seq;
    if (!dump_file(path, o.size_limit, seq)) {
      all_right = false;
      whole = false;
      continue;
    }
    all_right = all_right && seq.dump.repair_at < 0;
    whole = whole && !seq.dump.faulty;
    for (const text::TermLine& line : seq.dump.lines) out += text::format_term_line(line);
  }
  return all_right;
}

bool write_summary(const Options& o, std::string& out, bool& whole) {
  Table t = table_of(files_of(o.operands), o.size_limit, false);
  text::order_by_start(t.rows);
  out = o.tsv ? text::format_tsv(t.rows) : o.json ? text::format_json(t.rows) : text::format_table(t.rows);
  whole = t.whole;
  return t.all_right;
}

// The graph of the first operand, which must be a file; the others are the
// table it may run into.
bool write_svg(const Options& o, std::string& out, bool& whole) {
  std::vector<std::string> files = {o.operands[0]};
  const std::vector<std::string> others = files_of({o.operands.begin() + 1, o.operands.end()});
  files.insert(files.end(), others.begin(), others.end());
  const Table t = table_of(files, o.size_limit, true);
  whole = t.whole;
  if (t.from_file.empty() || t.from_file[0] != 0) {
    whole = false;
    return false;
  }
  out = text::svg_graph(t.graphs[0]);
  return t.all_right;
}

bool write_html(const Options& o, std::string& out, bool& whole) {
  Table t = table_of(files_of(o.operands), o.size_limit, true);
  text::order_by_start(t.rows);
  out = text::status_page(t.rows, t.graphs, host::utc_now("%Y-%m-%d %H:%M UTC"));
  whole = t.whole;
  return t.all_right;
}

int dump(int argc, char** argv) {
  arith::set_environment(binding::library_environment());
  const Options o = parse_options(argc, argv);
  if (!o.output.empty() && names_sequence_file(o.output))
    host::refuse_command_line("seqdump", "-o " + audit::printable_name(o.output) +
                                             " names a sequence file; seqdump never writes over one",
                              usage());
  arith::fill_primetable();

  std::string out;
  // Every file is in the output as it is: read, and for a text not cut
  // short by a fault (a row of the table says what is wrong in its status).
  bool whole = true;
  bool all_right = false;
  switch (o.mode) {
    case Mode::text: all_right = write_texts(o, out, whole); break;
    case Mode::summary: all_right = write_summary(o, out, whole); break;
    case Mode::svg: all_right = write_svg(o, out, whole); break;
    case Mode::html: all_right = write_html(o, out, whole); break;
  }

  if (o.output.empty()) {
    std::fputs(out.c_str(), stdout);
  } else if (!whole) {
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
