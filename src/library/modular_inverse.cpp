// The extended Euclidean algorithm on magnitudes. With r(0) = n, r(1) = a and
// r(i+1) = r(i-1) - q(i) r(i), the cofactors t(i) with a t(i) = r(i) mod n
// alternate in sign, so only their sizes T(i+1) = T(i-1) + q(i) T(i) are
// kept and the sign is read from the parity of the last index.
#include "library/modular_inverse.h"

#include "kernel/limbs.h"

namespace arith::detail {

bool modular_inverse(const word* a, const word* n, word* inverse, word* g) {
  big r0;
  big r1;
  big t0;
  big t1;
  wide q;
  big rem;
  wide product;
  UMOV(n, r0);
  UMOV(a, r1);
  UMOV(zero, t0);
  UMOV(one, t1);
  int i = 1;  // r1 is r(i)
  while (!is_zero(r1)) {
    udiv(r0, r1, q, rem);
    UMOV(r1, r0);
    UMOV(rem, r1);
    UMUL(q, t1, product);
    UADD(product, t0, product);
    UMOV(t1, t0);
    UMOV(product, t1);
    ++i;
  }
  // r0 = r(i - 1) is the gcd, and t0 = T(i - 1).
  if (UCMP(r0, one) != 0) {
    UMOV(r0, g);
    return false;
  }
  if ((i - 1) % 2 == 1) {
    UMOV(t0, inverse);
  } else {
    USUB(n, t0, inverse);
  }
  return true;
}

}  // namespace arith::detail
