// What one line of a sequence says about its own term, checked with the
// library: the factors are primes (by the strict primality test), ascending
// and distinct, and multiply to the term, or, on an open line, to a divisor
// of it.
#pragma once

#include <string>

#include "audit/limits.h"
#include "text/term_line.h"

namespace text {

enum class LineEnd { complete, open };

// Empty when the line is right on its own, else what is wrong. `may_be_open`
// allows a product below the term (the last line of a sequence); `end` then
// tells which it is. A rest written by its digit count must be what is left
// of the term: of that many digits, composite for C (an open line), a
// prime (by the strict test as well) for P and PRP, which then joins the
// line's factors.
std::string check_line(TermLine& line, bool may_be_open, LineEnd& end);

// For a line whose factors divide its term (as check_line leaves a line it
// accepts): divides what is left of the term by the primes below 65536 and
// takes a probable prime left over as the last factor, the factors kept
// ascending. True when the line is then complete; otherwise its rest is the
// composite left, written C and its digit count, and the line is open. The
// prime table must be loaded.
bool settle_rest(TermLine& line);

// product = the product of the factors' powers, when it is at most `bound`;
// false as soon as it would exceed it (product then holds nothing of use).
bool product_within(const std::vector<PrimePower>& factors, const arith::word* bound, arith::word* product);

// The digits of what the line's factors leave of its term unfactored (a
// divisor of it, as the dump's open last line has): 0 when they multiply to
// the term.
int unfactored_digits(const TermLine& line);

// sigma(term) - term, from the line's factors, which must be the term's
// complete factorisation.
Number next_term(const TermLine& line);

// The factors as the library's factor list, in the order of the line.
struct FactorList {
  arith::big p[audit::kFactorListRoom];
  int alfa[audit::kFactorListRoom];
  int count = 0;
};
// For a line that check_line accepted: distinct primes whose product is at
// most a term below 2^780 always have room in the list.
void to_factor_list(const TermLine& line, FactorList& list);

}  // namespace text
