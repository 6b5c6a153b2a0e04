// One line of a sequence as text, the format in which the people who extend
// aliquot sequences trade them:
//   INDEX . TERM = FACTORS
// the term index, a dot, the term in decimal, an equals sign, and the prime
// factors in ascending order joined by " * ", each with "^e" when its
// exponent e is above 1. A line whose factors multiply to less than its term
// is open: what is left is not factored yet. Sequence trackers write that
// rest, or a probable prime they do not write out, as the last factor by its
// digit count alone: C123 for a composite, P45 or PRP45 for a probable prime.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/number.h"

namespace text {

// The largest term index a line may have: more than any sequence reaches,
// and so the most terms a sequence file is written for.
inline constexpr int kMaxTermIndex = 99999999;

struct PrimePower {
  Number prime;
  int exponent = 1;
};

// The last factor of a line written by its digit count alone.
struct WrittenRest {
  enum class Kind { none, composite, probable_prime };
  Kind kind = Kind::none;
  int digits = 0;
  std::string token;  // as written: "C123", "P45", "PRP45"
};

struct TermLine {
  int index = 0;
  Number term;
  std::vector<PrimePower> factors;  // the factors written out
  WrittenRest rest;
};

// Reads one line (without its line end; a CR at its end is taken as part of
// the line end). Any run of blanks and tabs may stand between the parts, and
// before and after the line. Returns an empty text when the line is of the
// format, else what is wrong with it; then `line` holds nothing of use but
// its index, which is -1 unless the line begins with one.
// Checks the form only: whether the factors are primes, ascending, and
// multiply to the term, and whether a rest written by its digit count is
// what is left of the term, is for the caller.
std::string parse_term_line(std::string_view text, TermLine& line);

// The line as this system writes it, with its line end: "0 .   276 = 2^2 * 3 * 23\n".
// The factors are written in the order given, then the rest written by its
// digit count when the line has one ("... * C98"); an open line with neither
// ends at the equals sign.
std::string format_term_line(const TermLine& line);

// "2^2 * 3 * 23" for a list of prime powers. With `longest` above 0, a
// factor of more digits is written P and its digit count.
std::string format_factors(const std::vector<PrimePower>& factors, std::size_t longest = 0);

}  // namespace text
