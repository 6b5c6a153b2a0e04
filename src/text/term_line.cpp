/*
 * Reads and writes the text form of a term line. parse_term_line moves a Cursor over the line from
 * left to right without going back, and returns an error text at the first part that does not fit;
 * an empty text means success. Its loop collects prime powers until the line ends or capital
 * letters begin a rest, which read_written_rest finishes. format_term_line goes the other way,
 * with format_factors for the prime powers.
 */
#include "text/term_line.h"

namespace text {

namespace {

// The largest index or exponent read: an exponent above 780 makes a product
// beyond every term anyway.
constexpr int kMaxSmallNumber = kMaxTermIndex;

// A read position in text it does not own; the views it returns point into that text and last only
// as long as it does. digits and letters return an empty view and stay where they are when nothing
// matches, so callers test for that.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  void skip_blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool at_end() const { return pos_ == s_.size(); }
  bool take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  std::string_view digits() {
    std::size_t from = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return s_.substr(from, pos_ - from);
  }
  std::string_view letters() {
    std::size_t from = pos_;
    while (pos_ < s_.size() && s_[pos_] >= 'A' && s_[pos_] <= 'Z') ++pos_;
    return s_.substr(from, pos_ - from);
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Digits that are there but make a number above kMaxSmallNumber.
bool too_large(std::string_view digits) {
  long v = 0;
  for (char c : digits) {
    v = 10 * v + (c - '0');
    // Stopping at the first value above the limit keeps v below 10^9, so it cannot overflow
    // however many digits follow.
    if (v > kMaxSmallNumber) return true;
  }
  return false;
}

bool read_small(std::string_view digits, int& value) {
  // On failure `value` is left as it was, which is how the index of a refused line stays -1. Zero
  // is accepted here; callers that cannot use it refuse it themselves.
  if (digits.empty() || too_large(digits)) return false;
  value = 0;
  for (char c : digits) value = 10 * value + (c - '0');
  return true;
}

// "C123", "P45" or "PRP45" at the cursor, the last factor of the line.
std::string read_written_rest(Cursor& at, std::string_view letters, WrittenRest& rest) {
  const std::string_view count = at.digits();
  const std::string token = std::string(letters) + std::string(count);
  if (letters == "C") {
    rest.kind = WrittenRest::Kind::composite;
  } else if (letters == "P" || letters == "PRP") {
    rest.kind = WrittenRest::Kind::probable_prime;
  } else {
    return "a factor expected where there is none";
  }
  if (count.empty()) return token + " without its digit count";
  if (!read_small(count, rest.digits) || rest.digits == 0) return token + ": no such digit count";
  // The token keeps the count as it was written, so "C007" has 7 digits but is written back as
  // "C007".
  rest.token = token;
  at.skip_blanks();
  if (at.take('^')) return token + " with an exponent: it stands for the whole rest of the term";
  // Catches lines such as "C12 * 3".
  if (!at.at_end()) return token + " before the end of the line: it stands for the rest of the term";
  return "";
}

}  // namespace

std::string parse_term_line(std::string_view text, TermLine& line) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  line = TermLine{};
  line.index = -1;
  Cursor at(text);
  at.skip_blanks();
  std::string_view index = at.digits();
  if (index.empty()) return "not a line INDEX . TERM = FACTORS";
  if (!read_small(index, line.index)) return "index too large";
  at.skip_blanks();
  if (!at.take('.')) return "no '.' after the index";
  at.skip_blanks();
  std::string_view term = at.digits();
  if (term.empty()) return "no term after the '.'";
  if (!read_decimal(term, line.term)) return "term of more than 236 digits";
  at.skip_blanks();
  if (!at.take('=')) return "no '=' after the term";
  at.skip_blanks();
  // Nothing after the equals sign is a valid open line with no factor known.
  if (at.at_end()) return "";
  for (;;) {
    const std::string_view letters = at.letters();
    // Letters end the loop in any case: in "2 * C98" the 2 is already stored, and the result for
    // the rest is the result for the line.
    if (!letters.empty()) return read_written_rest(at, letters, line.rest);
    std::string_view prime = at.digits();
    if (prime.empty()) return "a factor expected where there is none";
    PrimePower f;
    if (!read_decimal(prime, f.prime)) return "factor of more than 236 digits";
    at.skip_blanks();
    if (at.take('^')) {
      at.skip_blanks();
      // Tested apart from the missing digits below, so that "2^" and "2^x" get different messages.
      if (at.at_end()) return "the line ends in '^'";
      const std::string_view exponent = at.digits();
      if (exponent.empty()) return "no exponent after '^'";
      if (!read_small(exponent, f.exponent)) return "exponent too large";
      if (f.exponent < 1) return "exponent 0";
      at.skip_blanks();
    }
    // Without a '^' the exponent keeps its default of 1.
    line.factors.push_back(f);
    if (at.at_end()) return "";
    if (!at.take('*')) return "something other than ' * ' between factors";
    at.skip_blanks();
    // Without this test the next round would report only a missing factor, not the stray '*'.
    if (at.at_end()) return "the line ends in '*'";
  }
}

std::string format_factors(const std::vector<PrimePower>& factors, std::size_t longest) {
  std::string s;
  for (const PrimePower& f : factors) {
    if (!s.empty()) s += " * ";
    const std::string p = decimal(f.prime.get());
    // With `longest` 0 nothing is shortened. format_term_line depends on that, because
    // parse_term_line refuses a token like P25 anywhere but at the end of a line.
    if (longest > 0 && p.size() > longest) {
      s += 'P';
      s += std::to_string(p.size());
    } else {
      s += p;
    }
    if (f.exponent > 1) {
      s += '^';
      s += std::to_string(f.exponent);
    }
  }
  return s;
}

std::string format_term_line(const TermLine& line) {
  std::string s = std::to_string(line.index);
  s += " .   ";
  s += decimal(line.term.get());
  s += " =";
  if (!line.factors.empty()) {
    s += ' ';
    s += format_factors(line.factors);
  }
  if (line.rest.kind != WrittenRest::Kind::none) {
    // With no factor before it the rest follows the equals sign directly, as in "= C98".
    s += line.factors.empty() ? " " : " * ";
    s += line.rest.token;
  }
  s += '\n';
  return s;
}

}  // namespace text
