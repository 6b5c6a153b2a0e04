#include "library/perfect_power.h"

#include <cmath>

#include "kernel/limbs.h"

namespace arith::detail {

namespace {

// r = floor(n^(1/e)) by Newton's iteration from above.
void integer_root(const word* n, int e, word* r) {
  // A start just above the root, so that no power of it leaves a `big`.
  const double bits = std::log2(doubleValue(n));
  double_to_number(std::exp2(bits / e) * (1 + 1e-9) + 2, r);
  big exponent;
  uint_to_number(static_cast<uint>(e - 1), exponent);
  for (;;) {
    big power;
    upow(r, exponent, power);
    wide t;
    big rem;
    udiv(n, power, t, rem);
    big s;
    UMUL1(static_cast<uint>(e - 1), r, s);
    big sum;
    UADD(s, t, sum);
    UDIV1(sum, static_cast<uint>(e));
    if (UCMP(sum, r) >= 0) return;
    UMOV(sum, r);
  }
}

}  // namespace

int perfect_power(const word* n, word* root, unsigned least_root) {
  const double bits = std::log2(doubleValue(n));
  const int most = static_cast<int>(bits / std::log2(static_cast<double>(least_root < 2 ? 2 : least_root)));
  int best = 1;
  // From the smallest exponent up: the largest that fits is what is kept,
  // a root that is itself a power giving a larger one later.
  for (int e = 2; e <= most; ++e) {
    big r;
    integer_root(n, e, r);
    big exponent;
    uint_to_number(static_cast<uint>(e), exponent);
    big power;
    upow(r, exponent, power);
    if (UCMP(power, n) == 0) {
      best = e;
      UMOV(r, root);
    }
  }
  return best;
}

}  // namespace arith::detail
