#include "text/sequence_text.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "text/line_check.h"
#include "text/terms_seen.h"

namespace text {

namespace {

bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The term lines of a text as they come: the blank ones passed over, the
// byte order mark taken off the first; each with its number in the text.
class TermLines {
 public:
  explicit TermLines(const LineSource& source) : source_(source) {}
  bool next(std::string& text, int& number) {
    while (source_(text)) {
      number = ++read_;
      if (number == 1 && std::string_view(text).substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.erase(0, kByteOrderMark.size());
      if (!blank(text)) return true;
    }
    return false;
  }

 private:
  const LineSource& source_;
  int read_ = 0;
};

LineSource lines_of(const std::string& bytes) {
  return [rest = std::string_view(bytes)](std::string& line) mutable {
    if (rest.empty()) return false;
    const std::size_t end = rest.find('\n');
    line.assign(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return true;
  };
}

}  // namespace

TextReading read_sequence_text(const LineSource& source, const LineSink& sink) {
  TextReading seq;
  TermLines raw(source);
  std::string text;
  int number = 0;
  if (!raw.next(text, number)) {
    seq.problems.push_back({1, "no term lines"});
    return seq;
  }
  TermsSeen seen;                   // every term before the cycle
  TermLine previous;                // the last line verified
  std::vector<PrimePower> earlier;  // the factors of the term a line repeats
  int previous_index = -1;  // of the last line that had an index
  std::string following;
  int following_number = 0;
  for (std::size_t k = 0;; ++k) {
    // The line after this one is read first: only the last may be open.
    const bool last = !raw.next(following, following_number);
    ++seq.lines_read;
    TermLine line;
    std::string wrong = text.find('\0') != std::string::npos ? "not text (it holds NUL bytes)"
                                                             : parse_term_line(text, line);
    LineEnd end = LineEnd::complete;
    const int expected = previous_index >= 0 ? previous_index + 1 : static_cast<int>(k);
    if (wrong.empty() && line.index != expected)
      wrong = "index " + std::to_string(line.index) + " where " + std::to_string(expected) + " was expected";
    if (line.index >= 0) previous_index = line.index;
    if (wrong.empty()) wrong = check_line(line, last, end);
    if (wrong.empty() && k > 0) {
      const Number next = next_term(previous);
      if (arith::UCMP(next.get(), arith::one) == 0)
        wrong = "the sequence ended at the line before: its term is prime";
      else if (compare(next, line.term) != 0)
        wrong = "the term is not sigma(previous) - previous, which is " + decimal(next.get());
    }
    if (!wrong.empty()) {
      // Nothing after a wrong line can be checked against it: the text is
      // refused there, and the rest of it is never read.
      seq.problems.push_back({number, wrong});
      return seq;
    }
    if (seq.cycle_at < 0) {
      const int of = seen.find(line.term, earlier);
      if (of >= 0) {
        seq.cycle_at = line.index;
        seq.cycle_of = of;
        // The term is factored on its first line, whatever this one knows.
        line.factors = earlier;
        line.rest = WrittenRest{};
        end = LineEnd::complete;
      } else if (!last) {
        seen.add(line);
      }
      seq.open = last && end == LineEnd::open;
      ++seq.terms;
      sink(line, number, seq.open);
    }
    if (last) return seq;
    previous = std::move(line);
    text.swap(following);
    number = following_number;
  }
}

SequenceText read_sequence_text(const LineSource& source) {
  SequenceText seq;
  static_cast<TextReading&>(seq) = read_sequence_text(source, [&](const TermLine& line, int number, bool) {
    seq.lines.push_back(line);
    seq.line_numbers.push_back(number);
  });
  return seq;
}

SequenceText read_sequence_text(const std::string& bytes) { return read_sequence_text(lines_of(bytes)); }

bool first_term(const LineSource& source, Number& term) {
  TermLines raw(source);
  std::string text;
  int number = 0;
  TermLine line;
  if (!raw.next(text, number) || text.find('\0') != std::string::npos || !parse_term_line(text, line).empty())
    return false;
  term = line.term;
  return true;
}

bool first_term(const std::string& bytes, Number& term) { return first_term(lines_of(bytes), term); }

}  // namespace text
