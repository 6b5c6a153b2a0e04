// The Miller-Rabin test against GMP's, on primes and composites of every
// size, the numbers that fool weaker tests among them; and the number of
// bases it draws.
#include <gtest/gtest.h>

#include "arith.h"
#include "support/sources.h"
#include "host/random_source.h"
#include "support/numbers.h"

namespace {

using testsupport::ScriptedRandom;
using testsupport::Exact;

bool gmp_says_prime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 40) > 0; }

void expect_agrees(const mpz_class& n) {
  Exact x = Exact::of(n);
  EXPECT_EQ(arith::primTestP(x), gmp_says_prime(n) ? 1 : 0) << n.get_str();
  EXPECT_EQ(testsupport::to_mpz(x), n) << "the argument is read only";
}

TEST(PrimTestP, AgreesWithGmpOnEveryOddNumberBelow20000) {
  host::reset_random_source();
  for (unsigned n = 3; n < 20000; n += 2) expect_agrees(n);
}

TEST(PrimTestP, CarmichaelNumbersAndStrongPseudoprimesAreComposite) {
  host::reset_random_source();
  const char* fooling[] = {
      // Carmichael numbers: every coprime base passes the Fermat test.
      "561", "1105", "1729", "2465", "2821", "6601", "8911", "41041", "62745", "825265",
      "321197185", "5394826801", "232250619601", "9746347772161",
      // The smallest strong pseudoprimes to all prime bases up to 2, 3, 5, 7,
      // 11, 13, 17, 23, 37 and 41.
      "2047", "1373653", "25326001", "3215031751", "2152302898747", "3474749660383",
      "341550071728321", "3825123056546413051", "318665857834031151167461",
      "3317044064679887385961981",
  };
  for (const char* text : fooling) {
    mpz_class n(text);
    ASSERT_FALSE(gmp_says_prime(n)) << text;
    expect_agrees(n);
  }
}

TEST(PrimTestP, LargeCarmichaelNumbers) {
  // Chernick's (6k + 1)(12k + 1)(18k + 1), a Carmichael number whenever the
  // three factors are prime, for k near 2^b up to the largest that fits.
  host::reset_random_source();
  for (int b : {8, 30, 60, 120, 180}) {
    mpz_class k = mpz_class(1) << b;
    for (;; ++k) {
      mpz_class f1 = 6 * k + 1, f2 = 12 * k + 1, f3 = 18 * k + 1;
      if (gmp_says_prime(f1) && gmp_says_prime(f2) && gmp_says_prime(f3)) {
        mpz_class n = f1 * f2 * f3;
        ASSERT_LE(testsupport::limbs_of(n), arith::kBigLimbs);
        expect_agrees(n);
        break;
      }
    }
  }
}

TEST(PrimTestP, PrimesAndCompositesOfEverySize) {
  host::reset_random_source();
  testsupport::Random rng;
  for (int limbs = 1; limbs <= arith::kBigLimbs; ++limbs) {
    const mpz_class v = rng.number(limbs) | 1;
    mpz_class prime;
    mpz_nextprime(prime.get_mpz_t(), v.get_mpz_t());
    if (testsupport::limbs_of(prime) > arith::kBigLimbs) continue;
    expect_agrees(prime);
    expect_agrees(v);
    // Products of two primes of about half the size, and prime squares.
    if (limbs >= 2) {
      mpz_class a, b;
      const mpz_class ha = rng.number(limbs / 2), hb = rng.number((limbs + 1) / 2);
      mpz_nextprime(a.get_mpz_t(), ha.get_mpz_t());
      mpz_nextprime(b.get_mpz_t(), hb.get_mpz_t());
      if (testsupport::limbs_of(a * b) <= arith::kBigLimbs) expect_agrees(a * b);
      if (testsupport::limbs_of(a * a) <= arith::kBigLimbs) expect_agrees(a * a);
    }
  }
}

// Draws for a two-limb bound: 4 values of the source, the limbs 2 * a ^ b
// and 2 * c ^ d. (0,0,0,0) gives 0, (0,1,0,0) gives 1, (1,0,0,0) gives 2.
TEST(PrimTestP, APrimeTakesSixBasesNotCountingRejectedDraws) {
  ScriptedRandom script({0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0}, 8);
  EXPECT_EQ(arith::primTestP(Exact::of(65537)), 1);
  EXPECT_EQ(ScriptedRandom::calls(), 4 * 2 + 4 * 6);
}

TEST(PrimTestP, FifteenPassesOnlyWithTheBaseFourteen) {
  // 15 - 1 = 2 * 7: only the base 14 = -1 passes. rand16 = 14 from (7, 0),
  // and 3 from (1, 1).
  {
    ScriptedRandom script({7, 0});
    EXPECT_EQ(arith::primTestP(Exact::of(15)), 1) << "six bases of 14 all pass";
    EXPECT_EQ(ScriptedRandom::calls(), 2 * 6);
  }
  {
    ScriptedRandom script({7, 0, 7, 0, 1, 1, 7, 0}, 6);
    EXPECT_EQ(arith::primTestP(Exact::of(15)), 0);
    EXPECT_EQ(ScriptedRandom::calls(), 2 * 3) << "the first failing base ends the test";
  }
}

TEST(PrimTestP, ThreeIsPrime) {
  // Every accepted base is 2 = n - 1.
  host::reset_random_source();
  EXPECT_EQ(arith::primTestP(Exact::of(3)), 1);
  ScriptedRandom script({0, 0, 0, 1, 1, 0});
  EXPECT_EQ(arith::primTestP(Exact::of(3)), 1);
}

}  // namespace
