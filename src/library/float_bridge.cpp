// Conversions between numbers and double precision.
#include <cmath>

#include "arith.h"
#include "kernel/contracts.h"

namespace arith {

namespace {

// Exact in single precision; widened where used.
constexpr float kLimbWeight = 65536.0f;
constexpr float kTopBit = 32768.0f;

void set_largest(word* n) {
  for (int i = 1; i <= kBigLimbs; ++i) n[i] = static_cast<word>(0xFFFF);
  n[0] = static_cast<word>(2 * kBigLimbs);
}

}  // namespace

double doubleValue(const word* x) {
  ARITH_EXPECT(contract::number(x));
  double t = 1.0;
  double y = 0.0;
  const int k = limb_count(x);
  // Summed from the least significant limb up: every product t * d is exact,
  // so only the additions round.
  for (int i = 1; i <= k; ++i) {
    const uint limb = static_cast<uint>(x[i]);
    double d;
    if (limb & 0x8000u) {
      d = static_cast<double>(limb & 0x7FFF) + static_cast<double>(kTopBit);
    } else {
      d = static_cast<double>(limb);
    }
    y = t * d + y;
    t *= static_cast<double>(kLimbWeight);
  }
  return negative(x) ? -y : y;
}

void double_to_number(double m, word* n) {
  // Values outside what a `big` holds get a defined result rather than limbs
  // written past the destination: NaN gives zero, magnitudes of 2^784 or more
  // (infinities included) the largest magnitude with the sign of m.
  if (std::isnan(m)) {
    UMOV(zero, n);
    return;
  }
  const double t16 = kLimbWeight;
  double x = std::fabs(m);
  if (x >= std::ldexp(1.0, 16 * kBigLimbs)) {
    set_largest(n);
  } else {
    int i = 0;
    double q;
    do {
      q = std::floor(x / t16);
      ++i;
      n[i] = static_cast<word>(static_cast<uint>(std::floor(x - t16 * q)));
      x = q;
    } while (q != 0.0);
    n[0] = static_cast<word>(2 * i);
  }
  // negate() never signs zero, so a value between -1 and 0 gives plain zero.
  if (m < 0) negate(n);
}

}  // namespace arith
