#include "text/sequence_text.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "text/line_check.h"

namespace text {

namespace {

bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

struct RawLine {
  int number;
  std::string_view text;
};

std::vector<RawLine> term_lines_of(const std::string& bytes) {
  std::vector<RawLine> lines;
  std::string_view rest(bytes);
  for (int number = 1; !rest.empty(); ++number) {
    std::size_t end = rest.find('\n');
    std::string_view s = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!blank(s)) lines.push_back({number, s});
  }
  return lines;
}

}  // namespace

SequenceText read_sequence_text(const std::string& bytes) {
  SequenceText seq;
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.find('\0') != std::string::npos) {
    seq.problems.push_back({1, "not text (it holds NUL bytes)"});
    return seq;
  }
  std::vector<RawLine> raw = term_lines_of(bytes);
  if (!raw.empty() && raw[0].number == 1 && raw[0].text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    raw[0].text.remove_prefix(kByteOrderMark.size());
    if (blank(raw[0].text)) raw.erase(raw.begin());
  }
  if (raw.empty()) {
    seq.problems.push_back({1, "no term lines"});
    return seq;
  }
  seq.lines_read = raw.size();
  std::map<Number, int, NumberLess> seen;  // every term before the cycle, with its index
  TermLine beyond;  // the last line read after the cycle, once there is one
  bool past_cycle = false;
  int previous_index = -1;  // of the last line that had an index
  for (std::size_t k = 0; k < raw.size(); ++k) {
    const bool last = k + 1 == raw.size();
    TermLine line;
    std::string wrong = parse_term_line(raw[k].text, line);
    LineEnd end = LineEnd::complete;
    // An index is right when it follows the last line's index, or when it is
    // the line's place in the text: either way a wrong or missing index, or
    // a missing line, is reported once, not again for every line after it.
    const int expected = previous_index >= 0 ? previous_index + 1 : static_cast<int>(k);
    if (wrong.empty() && line.index != expected && line.index != static_cast<int>(k))
      wrong = "index " + std::to_string(line.index) + " where " + std::to_string(expected) + " was expected";
    if (line.index >= 0) previous_index = line.index;
    if (wrong.empty()) wrong = check_line(line, last, end);
    if (wrong.empty() && k > 0 && seq.problems.empty()) {
      const Number next = next_term(past_cycle ? beyond : seq.lines.back());
      if (arith::UCMP(next.get(), arith::one) == 0)
        wrong = "the sequence ended at the line before: its term is prime";
      else if (compare(next, line.term) != 0)
        wrong = "the term is not sigma(previous) - previous, which is " + decimal(next.get());
    }
    if (!wrong.empty()) seq.problems.push_back({raw[k].number, wrong});
    if (seq.cycle_at < 0) {
      const auto [at, is_new] = seen.emplace(line.term, line.index);
      if (!is_new && wrong.empty() && seq.problems.empty()) {
        seq.cycle_at = line.index;
        seq.cycle_of = at->second;
        // The term is factored on its first line, whatever this one knows.
        line.factors = seq.lines[static_cast<std::size_t>(at->second)].factors;
        line.rest = WrittenRest{};
        end = LineEnd::complete;
      }
      seq.open = last && end == LineEnd::open;
      seq.lines.push_back(std::move(line));
      seq.line_numbers.push_back(raw[k].number);
    } else {
      beyond = std::move(line);
      past_cycle = true;
    }
  }
  return seq;
}

bool first_term(const std::string& bytes, Number& term) {
  if (bytes.find('\0') != std::string::npos) return false;
  const std::vector<RawLine> raw = term_lines_of(bytes);
  TermLine line;
  if (raw.empty() || !parse_term_line(raw[0].text, line).empty()) return false;
  term = line.term;
  return true;
}

}  // namespace text
