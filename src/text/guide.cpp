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

// Whether the odd prime p divides 2^k - 1: 2^k is 1 modulo p.
bool divides_mersenne(const arith::word* p, int k) {
  arith::big exponent;
  arith::big power;
  arith::int_to_number(static_cast<arith::word>(k), exponent);
  arith::upowmod(arith::two, exponent, p, power);
  return arith::UCMP(power, arith::one) == 0;
}

}  // namespace

Guide guide_of(const std::vector<PrimePower>& factors) {
  Guide g;
  if (factors.empty() || arith::UCMP(factors[0].prime.get(), arith::two) != 0) return g;
  const int a = factors[0].exponent;
  g.factors.push_back(factors[0]);
  g.cls = a;
  int driver_class = a;
  for (std::size_t i = 1; i < factors.size(); ++i) {
    const PrimePower& f = factors[i];
    if (!divides_mersenne(f.prime.get(), a + 1)) continue;
    g.factors.push_back(f);
    arith::big above;
    arith::UADD(f.prime.get(), arith::one, above);
    driver_class -= v2(above);
    if (f.exponent % 2 == 1) g.cls -= v2(above) + v2((f.exponent + 1) / 2);
  }
  g.driver = driver_class <= 1;
  return g;
}

std::string format_guide(const Guide& guide) { return guide.factors.empty() ? "1" : format_factors(guide.factors); }

}  // namespace text
