/*
 * Makes the summary rows of sequences and writes them as aligned text, as tab-separated values or
 * as JSON. A row begins with a term line, whose written factors give the factor text, guide, class
 * and driver flag; the overload for a dump picks the line and then sets the status. note_merges
 * pairs rows with search results by position, so it has to run before order_by_start moves the
 * rows. The three writers only read the rows and share format_status for the status text.
 */
#include "text/summary.h"

#include <algorithm>

#include "text/guide.h"
#include "text/line_check.h"

namespace text {

namespace {

constexpr std::size_t kLongestWrittenFactor = 20;

// `right` puts the blanks in front, so padded("7", 3, true) gives two blanks and the 7. Text that
// is already wide enough comes back whole, and returning it early also keeps the unsigned
// subtraction below from wrapping round.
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
  // The rest is joined with " * " only after a written factor: a term with none found so far reads
  // "C205" alone.
  if (const int rest = unfactored_digits(last); rest > 0) {
    if (!row.factors.empty()) row.factors += " * ";
    row.factors += 'C';
    row.factors += std::to_string(rest);
  }

  // The guide comes from the factors written out; the unfactored rest has no part in it.
  const Guide g = guide_of(last.factors);
  row.guide = format_guide(g);
  row.cls = g.cls;
  row.driver = g.driver;
  return row;
}

SummaryRow summary_row(const arith::word* start, const Dump& dump) {
  TermLine first;
  // Without lines the start itself serves as the term, and the index keeps its default 0.
  if (dump.lines.empty()) {
    arith::UMOV(start, first.term.get());
    settle_rest(first);
  }
  SummaryRow row = summary_row(decimal(start), dump.lines.empty() ? first : dump.lines.back());
  // The other overload leaves the status at its default, so it is set here.
  row.status = sequence_status(dump);
  return row;
}

void note_merges(const MergeSearch& search, std::vector<SummaryRow>& rows) {
  const std::vector<std::optional<Merge>> merges = search.merges();
  // Row i and merge i must describe the same sequence. `into` is an index into the same rows and
  // is used unchecked.
  for (std::size_t i = 0; i < rows.size() && i < merges.size(); ++i) {
    if (!merges[i]) continue;
    Number into;
    read_decimal(rows[merges[i]->into].start, into);
    rows[i].status = merged_status(rows[i].status, into, merges[i]->at);
  }
}

void order_by_start(std::vector<SummaryRow>& rows) {
  // Starts are written without leading zeros: the longer is the larger.
  std::stable_sort(rows.begin(), rows.end(), [](const SummaryRow& a, const SummaryRow& b) {
    // "99" comes before "100" by length alone; at equal length, as with "138" and "276", text
    // order is numerical order.
    return a.start.size() != b.start.size() ? a.start.size() < b.start.size() : a.start < b.start;
  });
}

std::string format_table(const std::vector<SummaryRow>& rows) {
  // Least widths, so that short numbers still line up from table to table. All rows are measured
  // before the first is written.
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
    // The status column is aligned.
    line += r.driver ? "  driver" : "        ";
    out += line + "  " + format_status(r.status) + "\n";
  }
  return out;
}

std::string format_tsv(const std::vector<SummaryRow>& rows) {
  // The names stand in the order in which the loop appends the values; a new column has to go into
  // both.
  std::string out = "start\tindex\tdigits\tfactors\tguide\tclass\tdriver\tstatus\n";
  for (const SummaryRow& r : rows) {
    out += r.start + "\t" + std::to_string(r.index) + "\t" + std::to_string(r.digits) + "\t" + r.factors + "\t" +
           r.guide + "\t" + std::to_string(r.cls) + "\t" + (r.driver ? "yes" : "no") + "\t" +
           format_status(r.status) + "\n";
  }
  return out;
}

namespace {

// A number of the table as JSON: above 2^53, where readers that hold
// numbers as doubles would round it, a string.
std::string json_number(const std::string& digits) {
  static const std::string k2To53 = "9007199254740992";
  // Length decides first, then text order, which needs digits without leading zeros.
  // 9007199254740992 itself stays a number; 9007199254740993 has as many digits but is larger, so
  // it is quoted.
  const bool above = digits.size() != k2To53.size() ? digits.size() > k2To53.size() : digits > k2To53;
  return above ? "\"" + digits + "\"" : digits;
}

// The texts of the table hold digits, letters, blanks, '*', '^' and ','
// only; nothing in them needs an escape.
std::string json_text(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string format_json(const std::vector<SummaryRow>& rows) {
  using Kind = SequenceStatus::Kind;
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SummaryRow& r = rows[i];
    const SequenceStatus& st = r.status;
    // The separator goes before each object, so no comma is left after the last one.
    out += i == 0 ? "\n" : ",\n";
    out += "{\"start\": " + json_number(r.start) + ", \"index\": " + std::to_string(r.index) +
           ", \"digits\": " + std::to_string(r.digits) + ", \"factors\": " + json_text(r.factors) +
           ", \"guide\": " + json_text(r.guide) + ", \"class\": " + std::to_string(r.cls) +
           ", \"driver\": " + (r.driver ? "true" : "false") + ", \"status\": " + json_text(format_status(st)) +
           ", \"kind\": " + json_text(kind_name(st.kind));
    // There is no default case: a kind added to the enum writes none of these extra members until
    // it gets a case here.
    switch (st.kind) {
      case Kind::ends_at_prime:
      case Kind::amicable:
        out += ", \"with\": " + json_number(decimal(st.other.get()));
        break;
      case Kind::enters_cycle:
        out += ", \"with\": " + json_number(decimal(st.other.get())) + ", \"at\": " + std::to_string(st.at) +
               ", \"period\": " + std::to_string(st.period);
        break;
      case Kind::merged:
        out += ", \"with\": " + json_number(decimal(st.other.get())) + ", \"at\": " + std::to_string(st.at);
        break;
      case Kind::perfect:
      case Kind::sociable:
        out += ", \"period\": " + std::to_string(st.period);
        break;
      case Kind::needs_repair:
      case Kind::cut_short:
        out += ", \"at\": " + std::to_string(st.at);
        break;
      case Kind::open:
        break;
    }
    out += "}";
  }
  // An empty table becomes "[]", with no line break inside the brackets.
  out += rows.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace text
