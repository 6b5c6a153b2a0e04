#include "text/status_page.h"

#include <array>
#include <cstddef>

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

const char kStyle[] = R"css(
body { font: 14px/1.4 system-ui, sans-serif; margin: 0 1.5em 2em; color: #222; }
header h1 { font-size: 1.4em; margin: 0.8em 0 0.2em; }
.counts span { margin-right: 1.2em; white-space: nowrap; }
.counts b { font-size: 1.15em; }
#graph { position: sticky; top: 0; background: #fff; border-bottom: 1px solid #ccc; padding: 0.4em 0; z-index: 1; }
#graph-box svg { max-width: 100%; height: auto; }
#close-graph { float: right; }
table { border-collapse: collapse; margin-top: 0.6em; }
th, td { padding: 0.15em 0.7em; text-align: left; white-space: nowrap; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
th { cursor: pointer; user-select: none; background: #eef1f5; border-bottom: 1px solid #aab; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
tbody tr:nth-child(even) { background: #f7f7f7; }
tbody tr.selected { background: #fff3c4; }
tr[data-group=repair] td.status { color: #b00020; font-weight: bold; }
tr[data-group=open] td.status { color: #1f5fa8; }
)css";

std::string cell(const std::string& text, bool number, const char* cls = nullptr) {
  std::string attributes;
  if (number) attributes = " class=\"n\"";
  if (cls != nullptr) attributes = std::string(" class=\"") + cls + "\"";
  return "<td" + attributes + ">" + escaped(text) + "</td>";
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
  std::string s =
      "<table id=\"sequences\"><thead><tr><th data-type=\"number\">start</th><th data-type=\"number\">index</th>"
      "<th data-type=\"number\">digits</th><th>factors</th><th>guide</th><th data-type=\"number\">class</th>"
      "<th>driver</th><th>status</th></tr></thead>\n<tbody>\n";
  for (const SummaryRow& r : rows) {
    const std::string start = escaped(r.start);
    s += "<tr id=\"s-" + start + "\" data-group=\"" + kGroups[group_of(r.status)].value + "\"><td class=\"n\"><a href=\"#g-" +
         start + "\">" + start + "</a></td>" + cell(std::to_string(r.index), true) +
         cell(std::to_string(r.digits), true) + cell(r.factors, false) + cell(r.guide, false) +
         cell(std::to_string(r.cls), true) + cell(r.driver ? "driver" : "", false) +
         cell(format_status(r.status), false, "status") + "</tr>\n";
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
