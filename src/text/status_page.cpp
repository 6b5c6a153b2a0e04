#include "text/status_page.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "text/graph_data.h"
#include "text/status_page_script.h"
#include "text/svg_graph.h"

namespace text {

namespace {

// What the header counts and the filter picks: statuses in groups.
struct Group {
  const char* value;    // of the rows' data-group and the filter's options
  const char* counted;  // as the header counts it
};
constexpr std::array<Group, 5> kGroups = {
    {{"open", "open"}, {"terminated", "terminated"}, {"cycle", "cycles"}, {"merged", "merged"},
     {"repair", "needing repair"}}};

std::size_t group_of(const SequenceStatus& status) {
  using Kind = SequenceStatus::Kind;
  switch (status.kind) {
    case Kind::open: return 0;
    case Kind::ends_at_prime: return 1;
    case Kind::perfect:
    case Kind::amicable:
    case Kind::sociable:
    case Kind::enters_cycle: return 2;
    case Kind::merged: return 3;
    case Kind::needs_repair:
    case Kind::cut_short: return 4;
  }
  return 0;
}

// The table is laid out as blocks of fixed widths rather than as a table:
// with thousands of rows, a table's automatic layout went over every row
// again at each sort and each graph shown above it (a second each for
// 10,000 rows), where rows of their own size let the browser skip every row
// off the screen. For the same reason the stripes are one background of the
// body, as every row has the same height, not a rule per even row.
const char kStyle[] = R"css(
body { font: 14px/1.4 system-ui, sans-serif; margin: 0 1.5em 2em; color: #222; }
header h1 { font-size: 1.4em; margin: 0.8em 0 0.2em; }
.counts span { margin-right: 1.2em; white-space: nowrap; }
.counts b { font-size: 1.15em; }
#graph { position: sticky; top: 0; background: #fff; border-bottom: 1px solid #ccc; padding: 0.4em 0; z-index: 1; }
#graph-box svg { max-width: 100%; height: auto; }
#close-graph { float: right; }
#sequences, #sequences thead, #sequences tbody, #sequences tr { display: block; }
#sequences { margin-top: 0.6em; width: max-content; }
#sequences tr { white-space: nowrap; height: 1.6em; line-height: 1.6em; }
#sequences tbody tr { content-visibility: auto; contain-intrinsic-size: auto 1.6em; }
#sequences tbody { background: repeating-linear-gradient(#fff 0 1.6em, #f4f5f7 1.6em 3.2em); }
#sequences th, #sequences td { display: inline-block; box-sizing: border-box; padding: 0 0.6em; text-align: left;
  vertical-align: top; overflow: hidden; }
#sequences td.n { text-align: right; font-variant-numeric: tabular-nums; }
#sequences th { cursor: pointer; user-select: none; background: #e8ecf2; border-bottom: 1px solid #aab;
  font-weight: normal; color: #333; }
#sequences th[data-type=number] { text-align: right; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
#sequences tbody tr.selected { background: #fff0b3; }
tr[data-group=repair] td.status { color: #b00020; font-weight: bold; }
tr[data-group=open] td.status { color: #1f5fa8; }
)css";

struct Column {
  const char* name;
  bool number;
};
constexpr Column kColumns[] = {{"start", true},  {"index", true},  {"digits", true},  {"factors", false},
                               {"guide", false}, {"class", true},  {"driver", false}, {"status", false}};
constexpr std::size_t kColumnCount = std::size(kColumns);

std::array<std::string, kColumnCount> cells_of(const SummaryRow& r) {
  return {r.start, std::to_string(r.index), std::to_string(r.digits), r.factors, r.guide, std::to_string(r.cls),
          r.driver ? "driver" : "", format_status(r.status)};
}

std::string header_counts(const std::vector<SummaryRow>& rows, const std::string& made) {
  std::array<std::size_t, kGroups.size()> counts{};
  for (const SummaryRow& r : rows) ++counts[group_of(r.status)];
  std::string s = "<p class=\"counts\"><span><b>" + std::to_string(rows.size()) + "</b> sequences</span>";
  for (std::size_t g = 0; g < kGroups.size(); ++g)
    s += "<span><b>" + std::to_string(counts[g]) + "</b> " + kGroups[g].counted + "</span>";
  s += "<span>made " + escaped(made) + "</span></p>\n";
  s += "<p><label>Status <select id=\"filter\"><option value=\"\">all</option>";
  for (std::size_t g = 0; g < kGroups.size(); ++g)
    s += "<option value=\"" + std::string(kGroups[g].value) + "\">" + kGroups[g].counted + " (" +
         std::to_string(counts[g]) + ")</option>";
  s += "</select></label> <span id=\"shown\"></span></p>\n";
  return s;
}

std::string table(const std::vector<SummaryRow>& rows) {
  // Each column as wide as its longest text, in widths of a digit (the
  // headers are of the same weight, so that a digit is as wide there), with
  // room for the padding and the header's arrow.
  std::array<std::size_t, kColumnCount> widths{};
  for (std::size_t c = 0; c < kColumnCount; ++c) widths[c] = std::char_traits<char>::length(kColumns[c].name) + 2;
  for (const SummaryRow& r : rows) {
    const std::array<std::string, kColumnCount> cells = cells_of(r);
    for (std::size_t c = 0; c < kColumnCount; ++c) widths[c] = std::max(widths[c], cells[c].size());
  }
  std::string s = "<style>";
  for (std::size_t c = 0; c < kColumnCount; ++c)
    s += "#sequences :is(th,td):nth-child(" + std::to_string(c + 1) + ") { width: calc(" +
         std::to_string(widths[c]) + "ch + 1.2em); }\n";
  s += "</style>\n<table id=\"sequences\"><thead><tr>";
  for (const Column& c : kColumns) s += std::string(c.number ? "<th data-type=\"number\">" : "<th>") + c.name + "</th>";
  s += "</tr></thead>\n<tbody>\n";
  for (const SummaryRow& r : rows) {
    const std::array<std::string, kColumnCount> cells = cells_of(r);
    const std::string start = escaped(r.start);
    s += "<tr id=\"s-" + start + "\" data-group=\"" + kGroups[group_of(r.status)].value +
         "\"><td class=\"n\"><a href=\"#g-" + start + "\">" + start + "</a></td>";
    for (std::size_t c = 1; c < kColumnCount; ++c) {
      const char* cls = c + 1 == kColumnCount ? " class=\"status\"" : kColumns[c].number ? " class=\"n\"" : "";
      s += "<td" + std::string(cls) + ">" + escaped(cells[c]) + "</td>";
    }
    s += "</tr>\n";
  }
  return s + "</tbody></table>\n";
}

// The graph layout for the script, from the constants svg_graph draws with.
std::string layout_script() {
  const GraphLayout& l = kGraphLayout;
  return "const LAYOUT = {width: " + std::to_string(l.width) + ", height: " + std::to_string(l.height) +
         ", left: " + std::to_string(l.left) + ", right: " + std::to_string(l.right) + ", top: " +
         std::to_string(l.top) + ", bottom: " + std::to_string(l.bottom) + ", dotted: " +
         std::to_string(kMostDottedPoints) + ", alphabet: \"" + kDigitAlphabet + "\"};";
}

}  // namespace

std::string status_page(const std::vector<SummaryRow>& rows, const std::vector<SequenceGraph>& graphs,
                        const std::string& made) {
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Aliquot sequences: where each stands</title>\n<style>";
  s += kStyle;
  s += "</style>\n</head>\n<body>\n<header>\n<h1>Aliquot sequences: where each stands</h1>\n";
  s += header_counts(rows, made);
  s += "</header>\n<section id=\"graph\" hidden><button id=\"close-graph\" type=\"button\">close</button>"
       "<div id=\"graph-box\"></div></section>\n";
  s += table(rows);
  s += "<script type=\"application/json\" id=\"graph-data\">" + graphs_json(graphs) + "</script>\n";
  s += "<script>\n" + layout_script() + kStatusPageScript + "</script>\n</body>\n</html>\n";
  return s;
}

}  // namespace text
