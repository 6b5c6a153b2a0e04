// Montgomery's PRAC: the integer side of k p for an odd prime k by a Lucas
// chain near the golden ratio, a fifth cheaper than the ladder. The chain
// keeps points A = x p, B = y p and C = +-(x - y) p with k = d x + e y, and
// rewrites (d, e) by the first rule that applies until d = e = 1; the curve
// does to the points what each rule says (ecm.cpp).
#pragma once

#include <cstdint>

namespace arith::detail {

// The costs of the chains count an addition as 6 products, a doubling as 5.
constexpr int kPracAdd = 6;
constexpr int kPracDouble = 5;

// The rule for (d, e), d > e: its number (1 to 9) in `rule`, what it makes
// of d and e in them; returns its cost. Inline: a curve takes a step of the
// chain for every few products.
inline int prac_rule(std::uint64_t& d, std::uint64_t& e, int& rule) {
  if (d - e <= e / 4 && (d + e) % 3 == 0) {
    rule = 1;
    d = (2 * d - e) / 3;
    e = (e - d) / 2;
    return 3 * kPracAdd;
  }
  if (d - e <= e / 4 && (d - e) % 6 == 0) {
    rule = 2;
    d = (d - e) / 2;
    return kPracAdd + kPracDouble;
  }
  if ((d + 3) / 4 <= e) {
    rule = 3;
    d -= e;
    return kPracAdd;
  }
  if ((d + e) % 2 == 0) {
    rule = 4;
    d = (d - e) / 2;
    return kPracAdd + kPracDouble;
  }
  if (d % 2 == 0) {
    rule = 5;
    d /= 2;
    return kPracAdd + kPracDouble;
  }
  if (d % 3 == 0) {
    rule = 6;
    d = d / 3 - e;
    return 3 * kPracAdd + kPracDouble;
  }
  if ((d + e) % 3 == 0) {
    rule = 7;
    d = (d - 2 * e) / 3;
    return 3 * kPracAdd + kPracDouble;
  }
  if ((d - e) % 3 == 0) {
    rule = 8;
    d = (d - e) / 3;
    return 3 * kPracAdd + kPracDouble;
  }
  rule = 9;
  e /= 2;
  return kPracAdd + kPracDouble;
}

// The cheapest start r of the chain for k, the index-th odd prime (3 is the
// 0th): the same for every curve, so kept, one table a thread, for the
// primes stage 1 meets in order.
std::uint64_t prac_start(int index, std::uint64_t k);

}  // namespace arith::detail
