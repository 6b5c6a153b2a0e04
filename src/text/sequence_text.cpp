#include "text/sequence_text.h"

#include <algorithm>
#include <string_view>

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
  if (bytes.find('\0') != std::string::npos) {
    seq.problems.push_back({1, "not text (it holds NUL bytes)"});
    return seq;
  }
  const std::vector<RawLine> raw = term_lines_of(bytes);
  if (raw.empty()) {
    seq.problems.push_back({1, "no term lines"});
    return seq;
  }
  int expected_index = 0;
  for (std::size_t k = 0; k < raw.size(); ++k) {
    const bool last = k + 1 == raw.size();
    TermLine line;
    std::string wrong = parse_term_line(raw[k].text, line);
    LineEnd end = LineEnd::complete;
    // A line without an index (garbage) holds the next line to the index
    // of the line before it.
    if (wrong.empty() && line.index != expected_index)
      wrong = "index " + std::to_string(line.index) + " where " + std::to_string(expected_index) + " was expected";
    if (line.index >= 0) expected_index = line.index + 1;
    if (wrong.empty()) wrong = check_line(line, last, end);
    if (wrong.empty() && k > 0 && seq.problems.empty()) {
      const Number expected = next_term(seq.lines.back());
      if (arith::UCMP(expected.get(), arith::one) == 0)
        wrong = "the sequence ended at the line before: its term is prime";
      else if (compare(expected, line.term) != 0)
        wrong = "the term is not sigma(previous) - previous, which is " + decimal(expected.get());
    }
    if (!wrong.empty()) seq.problems.push_back({raw[k].number, wrong});
    seq.lines.push_back(line);
    seq.open = last && end == LineEnd::open;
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
