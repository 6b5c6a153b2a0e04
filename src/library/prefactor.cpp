// Complete factorisation: trial division by the prime table, then the
// probable-prime test and Pollard rho, then trial division by odd numbers.
#include <cstdio>

#include "arith.h"
#include "kernel/contracts.h"

namespace arith {

void preFactor(const word* nn, big* p, int* alfa, int* q, word* unFactored) {
  ARITH_EXPECT(contract::magnitude(nn, kBigLimbs) && UCMP(nn, one) >= 0);
  big n;
  big sr;
  big d;
  UMOV(nn, n);
  *q = 0;
  const int tried = trial_division(n, pt, kPrimeCount, TrialEnd::square_root, p, alfa, q);
  // The first prime above the square root, or the table's last, where the
  // trial by odd numbers goes on.
  uint_to_number(pt[tried < kPrimeCount ? tried : kPrimeCount - 1], d);
  BigUnsSqrt(n, sr);

  // Above the square root: what is left has no smaller factor.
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
