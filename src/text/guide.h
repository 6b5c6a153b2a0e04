// The guide and class of a term, by which the people who extend aliquot
// sequences judge where a sequence is heading. With 2^a the power of 2 in the
// term, the guide is 2^a times the primes of 2^(a+1) - 1 that divide the
// term, each with its exponent in the term; the class is a minus the sum,
// over the guide's odd primes p whose exponent e is odd, of
// v2(p + 1) + v2((e + 1) / 2), which is a - v2(sigma(v)) for the guide
// 2^a * v. A driver, a guide that sequences keep for long stretches, is a
// guide 2^a * v where v divides 2^(a+1) - 1, exponents included, and 2^a
// divides sigma(v) (Guy and Selfridge). These are 2 * 3, 2^2 * 7,
// 2^3 * 3 * 5, 2^4 * 31, 2^5 * 3 * 7, 2^9 * 3 * 11 * 31 and the perfect
// numbers' forms 2^(p-1) * (2^p - 1).
#pragma once

#include <string>
#include <vector>

#include "text/term_line.h"

namespace text {

struct Guide {
  std::vector<PrimePower> factors;  // 2^a first, then the odd primes ascending
  int cls = 0;
  bool driver = false;  // never for an odd term, which has no guide
};

// The guide of a term from its known factors (ascending primes, as a line
// holds them). A guide prime that is not among them cannot be seen; the
// known factors hold every prime below 65536 of the term, and with them
// every prime of 2^(a+1) - 1 for a up to 15.
Guide guide_of(const std::vector<PrimePower>& factors);

// "2^3 * 3 * 5"; "1" for an odd term.
std::string format_guide(const Guide& guide);

}  // namespace text
