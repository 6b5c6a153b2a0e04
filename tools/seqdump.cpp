// seqdump [-o FILE] FILE...: sequence files as text, one line a term
// ("INDEX . TERM = FACTORS"), as far as the audit's walk reaches and on while
// a term factors completely without a record.
// seqdump --summary [--tsv] [-o FILE] DIR|FILE...: one row per sequence
// about its last term, and which sequence of the table it runs into.
// seqdump --svg [-o FILE] FILE [DIR|FILE...]: the graph of the first
// sequence, its merge looked for among the others.
// seqdump --html [-o FILE] DIR|FILE...: the table as a page, with the graph
// of every sequence.
// It only reads: no sequence file, log or run log is ever written.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
#include "text/sequence_graph.h"
#include "text/status_page.h"
#include "text/summary.h"
#include "text/svg_graph.h"

namespace {

const char kUsage[] =
    "Usage: seqdump [-o FILE] [--no-size-limit] FILE.alq...\n"
    "       seqdump --summary [--tsv] [-o FILE] [--no-size-limit] DIR|FILE.alq...\n"
    "       seqdump --svg [-o FILE] [--no-size-limit] FILE.alq [DIR|FILE.alq...]\n"
    "       seqdump --html [-o FILE] [--no-size-limit] DIR|FILE.alq...\n"
    "Writes each sequence file as text, one line INDEX . TERM = FACTORS a term,\n"
    "or with --summary one row per sequence about its last term; with --svg the\n"
    "graph of the first file (the others the table it may run into), with --html\n"
    "the table as a page with the graph of each sequence; to standard output, or\n"
    "to FILE, which is replaced whole, and only when every file was dumped whole;\n"
    "FILE is never a sequence file. A file of 64000 bytes or more is read only\n"
    "with --no-size-limit, as seqaudit reads it.\n";

enum class Mode { text, summary, svg, html };

struct Options {
  Mode mode = Mode::text;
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
                                   {'\0', "svg", host::OptionRule::Value::none},
                                   {'\0', "html", host::OptionRule::Value::none},
                                   {'o', "output", host::OptionRule::Value::required},
                                   {'\0', "no-size-limit", host::OptionRule::Value::none}},
                                  "seqdump", kUsage);
  Options o;
  const int modes = line.has("summary") + line.has("svg") + line.has("html");
  if (modes > 1) host::refuse_command_line("seqdump", "--summary, --svg and --html go alone", kUsage);
  if (line.has("summary")) o.mode = Mode::summary;
  if (line.has("svg")) o.mode = Mode::svg;
  if (line.has("html")) o.mode = Mode::html;
  o.tsv = line.has("tsv");
  o.size_limit = checker::audit_size_limit(line.has("no-size-limit"));
  if (const host::GivenOption* out = line.last("output")) o.output = *out->value;
  o.operands = line.operands;
  if (o.operands.empty()) host::refuse_command_line("seqdump", "no sequence file named", kUsage);
  if (o.tsv && o.mode != Mode::summary) host::refuse_command_line("seqdump", "--tsv goes with --summary", kUsage);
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

// The sequences of a table: a row each, and with `graphs` a graph each.
struct Table {
  std::vector<text::SummaryRow> rows;
  std::vector<text::SequenceGraph> graphs;
  std::vector<text::Dump> ends;  // of each row, its last line only: how it ends
  std::vector<std::size_t> from_file;  // of each row, its place among the files
  bool all_right = true;
};

Table table_of(const std::vector<std::string>& files, std::size_t size_limit, bool graphs) {
  Table t;
  text::MergeSearch merges;
  for (std::size_t f = 0; f < files.size(); ++f) {
    Sequence seq;
    if (!dump_file(files[f], size_limit, seq)) {
      t.all_right = false;
      continue;
    }
    t.all_right = t.all_right && !seq.dump.faulty;
    if (seq.dump.lines.empty()) continue;
    t.from_file.push_back(f);
    const std::string start = text::decimal(seq.start.get());
    t.rows.push_back(text::summary_row(start, seq.dump.lines.back()));
    merges.add(seq.start.get(), seq.dump.lines);
    if (graphs) t.graphs.push_back(text::sequence_graph(start, seq.dump));
    // A table of thousands of sequences keeps no more of each than this.
    seq.dump.lines.erase(seq.dump.lines.begin(), seq.dump.lines.end() - 1);
    t.ends.push_back(std::move(seq.dump));
  }
  text::note_merges(merges, t.rows);
  for (std::size_t i = 0; i < t.graphs.size(); ++i) {
    if (!t.rows[i].merged_into.empty()) text::mark_merge(t.graphs[i], t.rows[i].merged_into, t.rows[i].merged_at);
  }
  return t;
}

bool write_texts(const Options& o, std::string& out) {
  bool all_right = true;
  for (const std::string& path : o.operands) {
    Sequence seq;
    if (!dump_file(path, o.size_limit, seq)) {
      all_right = false;
      continue;
    }
    all_right = all_right && !seq.dump.faulty;
    for (const text::TermLine& line : seq.dump.lines) out += text::format_term_line(line);
  }
  return all_right;
}

bool write_summary(const Options& o, std::string& out) {
  const Table t = table_of(files_of(o.operands), o.size_limit, false);
  out = o.tsv ? text::format_tsv(t.rows) : text::format_table(t.rows);
  return t.all_right;
}

// The graph of the first operand, which must be a file; the others are the
// table it may run into.
bool write_svg(const Options& o, std::string& out) {
  std::vector<std::string> files = {o.operands[0]};
  const std::vector<std::string> others = files_of({o.operands.begin() + 1, o.operands.end()});
  files.insert(files.end(), others.begin(), others.end());
  const Table t = table_of(files, o.size_limit, true);
  if (t.from_file.empty() || t.from_file[0] != 0) return false;
  out = text::svg_graph(t.graphs[0]);
  return t.all_right;
}

// Provisional: the group of a row from how its dump ends, until the table
// has a status column of its own.
text::PageRow page_row(const text::SummaryRow& row, const text::Dump& end, const text::SequenceGraph& graph) {
  text::PageRow r{row, "", text::StatusGroup::terminated};
  if (end.faulty) {
    r.status = "needs repair";
    r.group = text::StatusGroup::needs_repair;
  } else if (!row.merged_into.empty()) {
    r.status = "merged into " + row.merged_into + " at " + std::to_string(row.merged_at);
    r.group = text::StatusGroup::merged;
  } else if (end.open) {
    r.status = "open";
    r.group = text::StatusGroup::open;
  } else if (!graph.marks.empty()) {
    r.status = graph.marks.back().label;
    r.group = text::StatusGroup::cycle;
  } else {
    r.status = "ends at prime " + row.factors;
  }
  return r;
}

std::string now_utc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

bool write_html(const Options& o, std::string& out) {
  const Table t = table_of(files_of(o.operands), o.size_limit, true);
  std::vector<text::PageRow> rows;
  for (std::size_t i = 0; i < t.rows.size(); ++i) rows.push_back(page_row(t.rows[i], t.ends[i], t.graphs[i]));
  out = text::status_page(rows, t.graphs, now_utc());
  return t.all_right;
}

}  // namespace

int main(int argc, char** argv) {
  host::start_program("seqdump");
  arith::set_environment(host::library_environment());
  const Options o = parse_options(argc, argv);
  if (!o.output.empty() && names_sequence_file(o.output))
    host::refuse_command_line("seqdump", "-o " + checker::printable_name(o.output) +
                                             " names a sequence file; seqdump never writes over one",
                              kUsage);
  arith::read_primetable();

  std::string out;
  bool all_right = false;
  switch (o.mode) {
    case Mode::text: all_right = write_texts(o, out); break;
    case Mode::summary: all_right = write_summary(o, out); break;
    case Mode::svg: all_right = write_svg(o, out); break;
    case Mode::html: all_right = write_html(o, out); break;
  }

  if (o.output.empty()) {
    std::fputs(out.c_str(), stdout);
  } else if (!all_right) {
    // A part of the text in place of a whole one would pass for all of it.
    std::fprintf(stderr, "%s is left as it was: not every file could be dumped whole\n", o.output.c_str());
  } else if (!host::write_file_atomically(o.output, out, false)) {
    std::fprintf(stderr, "Couldn't write %s: %s\n", o.output.c_str(), std::strerror(errno));
    return 1;
  }
  return host::checked_exit_status(all_right ? 0 : 1);
}
