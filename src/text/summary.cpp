#include "text/summary.h"

#include <algorithm>

#include "text/guide.h"
#include "text/line_check.h"

namespace text {

namespace {

constexpr std::size_t kLongestWrittenFactor = 20;

std::string padded(std::string s, std::size_t width, bool right) {
  if (s.size() >= width) return s;
  const std::string fill(width - s.size(), ' ');
  return right ? fill + s : s + fill;
}

}  // namespace

SummaryRow summary_row(const std::string& start, const TermLine& last) {
  SummaryRow row;
  row.start = start;
  row.index = last.index;
  const std::string term = decimal(last.term.get());
  row.digits = static_cast<int>(term.size());

  row.factors = format_factors(last.factors, kLongestWrittenFactor);
  if (const int rest = unfactored_digits(last); rest > 0) {
    if (!row.factors.empty()) row.factors += " * ";
    row.factors += 'C';
    row.factors += std::to_string(rest);
  }

  const Guide g = guide_of(last.factors);
  row.guide = format_guide(g);
  row.cls = g.cls;
  row.driver = g.driver;
  return row;
}

void note_merges(const MergeSearch& search, std::vector<SummaryRow>& rows) {
  const std::vector<std::optional<Merge>> merges = search.merges();
  for (std::size_t i = 0; i < rows.size() && i < merges.size(); ++i) {
    if (!merges[i]) continue;
    rows[i].merged_into = rows[merges[i]->into].start;
    rows[i].merged_at = merges[i]->at;
  }
}

std::string format_table(const std::vector<SummaryRow>& rows) {
  std::size_t start = 6, index = 5, digits = 3, factors = 0, guide = 0;
  for (const SummaryRow& r : rows) {
    start = std::max(start, r.start.size());
    index = std::max(index, std::to_string(r.index).size());
    digits = std::max(digits, std::to_string(r.digits).size());
    factors = std::max(factors, r.factors.size());
    guide = std::max(guide, r.guide.size());
  }
  std::string out;
  for (const SummaryRow& r : rows) {
    std::string line = padded(r.start, start, true) + " " + padded(std::to_string(r.index), index, true) +
                       ". sz " + padded(std::to_string(r.digits), digits, true) + " " +
                       padded(r.factors, factors, false) + "  guide " + padded(r.guide, guide, false) +
                       "  class " + padded(std::to_string(r.cls), 2, true);
    // The merge column is aligned; a row ends at its last word.
    const std::string driver = "  driver";
    if (r.driver) line += driver;
    if (!r.merged_into.empty()) {
      if (!r.driver) line += std::string(driver.size(), ' ');
      line += "  merged into " + r.merged_into + " at " + std::to_string(r.merged_at);
    }
    out += line + "\n";
  }
  return out;
}

std::string format_tsv(const std::vector<SummaryRow>& rows) {
  std::string out = "start\tindex\tdigits\tfactors\tguide\tclass\tdriver\tmerged\n";
  for (const SummaryRow& r : rows) {
    out += r.start + "\t" + std::to_string(r.index) + "\t" + std::to_string(r.digits) + "\t" + r.factors + "\t" +
           r.guide + "\t" + std::to_string(r.cls) + "\t" + (r.driver ? "yes" : "no") + "\t" +
           (r.merged_into.empty() ? "" : r.merged_into + ":" + std::to_string(r.merged_at)) + "\n";
  }
  return out;
}

}  // namespace text
