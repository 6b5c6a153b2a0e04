// The sieve of the factoring methods' windows against GMP's primality test:
// windows from 0 on, windows that start on and around the primes whose
// multiples are laid down as a pattern, odd and even starts, and the last
// window below the sieve's limit.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include "library/prime_sieve.h"

namespace {

using arith::detail::PrimeWindow;

TEST(PrimeWindow, HoldsExactlyThePrimesOfEachWindow) {
  struct Window {
    long lo;
    long len;
  };
  const Window windows[] = {
      {0, 1000},       {1, 64},          {2, 3},         {3, 200},        {11, 100},
      {13, 1},         {14, 129},        {1155, 30030},  {999999937, 5000}, {999999938, 4097},
      {PrimeWindow::kLimit - 20000, 20000},              {(1L << 33) + 1, 10000},
  };
  static PrimeWindow window;
  for (const Window& w : windows) {
    window.sieve(w.lo, w.len);
    for (long v = w.lo; v < w.lo + w.len; ++v) {
      const bool prime = mpz_probab_prime_p(mpz_class(v).get_mpz_t(), 30) != 0;
      ASSERT_EQ(window.prime(v), prime) << v << " in the window from " << w.lo;
    }
  }
}

TEST(PrimeWindow, AStruckNumberIsNoLongerPrime) {
  static PrimeWindow window;
  window.sieve(1000, 100);
  ASSERT_TRUE(window.prime(1009));
  window.strike(1009);
  EXPECT_FALSE(window.prime(1009));
  EXPECT_TRUE(window.prime(1013));
}

}  // namespace
