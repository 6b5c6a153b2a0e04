#include "text/guide.h"

namespace text {

namespace {

// The exponent of 2 in x (non-zero).
int v2(const arith::word* x) {
  int v = 0;
  for (int i = 1;; ++i) {
    arith::uint limb = static_cast<arith::uint>(x[i]);
    if (limb == 0) {
      v += 16;
      continue;
    }
    while ((limb & 1) == 0) {
      limb >>= 1;
      ++v;
    }
    return v;
  }
}

int v2(int x) {
  int v = 0;
  for (; x % 2 == 0; x /= 2) ++v;
  return v;
}

// Whether the odd number n divides 2^k - 1: 2^k is 1 modulo n.
bool divides_mersenne(const arith::word* n, int k) {
  arith::big exponent;
  arith::big power;
  arith::int_to_number(static_cast<arith::word>(k), exponent);
  arith::upowmod(arith::two, exponent, n, power);
  return arith::UCMP(power, arith::one) == 0;
}

// Whether p^e (a divisor of a term, so it fits) divides 2^k - 1.
bool power_divides_mersenne(const PrimePower& f, int k) {
  if (f.exponent == 1) return divides_mersenne(f.prime.get(), k);
  arith::big exponent;
  arith::big power;
  arith::int_to_number(static_cast<arith::word>(f.exponent), exponent);
  arith::upow(f.prime.get(), exponent, power);
  return divides_mersenne(power, k);
}

}  // namespace

Guide guide_of(const std::vector<PrimePower>& factors) {
  Guide g;
  if (factors.empty() || arith::UCMP(factors[0].prime.get(), arith::two) != 0) return g;
  const int a = factors[0].exponent;
  g.factors.push_back(factors[0]);
  g.cls = a;
  bool v_divides_mersenne = true;
  for (std::size_t i = 1; i < factors.size(); ++i) {
    const PrimePower& f = factors[i];
    if (!divides_mersenne(f.prime.get(), a + 1)) continue;
    g.factors.push_back(f);
    v_divides_mersenne = v_divides_mersenne && power_divides_mersenne(f, a + 1);
    if (f.exponent % 2 == 1) {
      arith::big above;
      arith::UADD(f.prime.get(), arith::one, above);
      g.cls -= v2(above) + v2((f.exponent + 1) / 2);
    }
  }
  // sigma(p^e) is odd for even e, and has v2(p + 1) + v2((e + 1) / 2)
  // factors 2 for odd e: the class is a - v2(sigma(v)), and 2^a divides
  // sigma(v) where it is 0 or less.
  g.driver = v_divides_mersenne && g.cls <= 0;
  return g;
}

std::string format_guide(const Guide& guide) { return guide.factors.empty() ? "1" : format_factors(guide.factors); }

}  // namespace text
