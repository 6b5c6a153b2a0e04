// Complete factorisation: trial division by the prime table, then the
// probable-prime test and Pollard rho, then trial division by odd numbers.
#include <cstdio>

#include "arith.h"

namespace arith {

void preFactor(const word* nn, big* p, int* alfa, int* q, word* unFactored) {
  big n;
  big sr;
  big d;
  UMOV(nn, n);
  *q = 0;
  BigUnsSqrt(n, sr);

  // Up to the square root of what is left, renewed by every hit.
  int i = 0;
  d[0] = 2;
  do {
    d[1] = static_cast<word>(pt[i]);
    if (TDIV1(n, pt[i]) == 0) reduce(d, n, sr, p, alfa, q);
    ++i;
  } while (UCMP(d, sr) <= 0 && i < kPrimeCount);

  // Stopped above the square root: what is left has no smaller factor.
  if (UCMP(n, one) > 0 && UCMP(d, sr) > 0) reduce(n, n, sr, p, alfa, q);

  UMOV(n, unFactored);

  if (UCMP(n, one) > 0) {
    // The whole table was tried: n has no prime factor below 65536.
    if (primTestP(n) == 1) {
      reduce(n, n, sr, p, alfa, q);
      UMOV(one, unFactored);
    } else {
      pollardRho(n, p, alfa, q, unFactored);
    }

    if (UCMP(unFactored, one) > 0) {
      std::printf("trial: %s\n", number_to_string(unFactored, 10));
      // Every odd candidate; a composite one never divides, its primes
      // being gone already. sr is not renewed by what rho divided out.
      wide quot;
      big rem;
      do {
        UADD(d, two, d);
        udiv(n, d, quot, rem);
        if (UCMP(rem, zero) == 0) reduce(d, n, sr, p, alfa, q);
      } while (UCMP(d, sr) <= 0);
      if (UCMP(n, one) > 0) reduce(n, n, sr, p, alfa, q);
      UMOV(one, unFactored);
    }
  }
}

}  // namespace arith
