// The strict primality test against GMP's, and on the composites that fool
// the weaker tests: the random bases of primTestP as every run draws them,
// base 2, the strong Lucas test alone, and Fermat's test (Carmichael
// numbers).
#include <gtest/gtest.h>

#include <string>

#include "arith.h"
#include "host/random_source.h"
#include "library/strict_prime_test.h"
#include "support/numbers.h"
#include "support/pseudoprimes.h"

namespace {

using testsupport::Exact;

bool gmp_says_prime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 40) > 0; }

void expect_agrees(const mpz_class& n) {
  const Exact x = Exact::of(n);
  EXPECT_EQ(arith::is_prime(x), gmp_says_prime(n) ? 1 : 0) << n.get_str();
  EXPECT_EQ(testsupport::to_mpz(x), n) << "the argument is read only";
}

void expect_composite(const mpz_class& n) {
  ASSERT_FALSE(gmp_says_prime(n)) << n.get_str();
  EXPECT_EQ(arith::is_prime(Exact::of(n)), 0) << n.get_str();
}

// Whether primTestP takes n for a prime with the bases every run draws
// first.
bool fools_prim_test_p(const mpz_class& n) {
  host::reset_random_source();
  return arith::primTestP(Exact::of(n)) == 1;
}

TEST(IsPrime, AgreesWithGmpOnEveryNumberBelow200000) {
  for (unsigned n = 0; n < 200000; ++n) expect_agrees(n);
}

TEST(IsPrime, AgreesWithGmpOnRandomNumbersOfEverySize) {
  testsupport::Random rng;
  for (int limbs = 1; limbs <= arith::kBigLimbs; ++limbs) {
    for (int k = 0; k < 60; ++k) {
      const mpz_class v = rng.number(limbs, k % 2 == 0 ? testsupport::Shape::uniform : rng.any(1) % 2 == 0
                                                                                           ? testsupport::Shape::runs
                                                                                           : testsupport::Shape::sparse);
      expect_agrees(v | 1);
      if (k % 12 != 0) continue;
      mpz_class prime;
      mpz_nextprime(prime.get_mpz_t(), v.get_mpz_t());
      if (testsupport::limbs_of(prime) <= arith::kBigLimbs) expect_agrees(prime);
    }
    // Products of two primes of half the size, squares of primes.
    if (limbs >= 2) {
      mpz_class a, b;
      const mpz_class ha = rng.number(limbs / 2), hb = rng.number((limbs + 1) / 2);
      mpz_nextprime(a.get_mpz_t(), ha.get_mpz_t());
      mpz_nextprime(b.get_mpz_t(), hb.get_mpz_t());
      if (testsupport::limbs_of(a * b) <= arith::kBigLimbs) expect_composite(a * b);
      if (testsupport::limbs_of(a * a) <= arith::kBigLimbs) expect_composite(a * a);
    }
  }
}

TEST(IsPrime, TheLargestPrimesBelowTheBounds) {
  // 2^64 - 59 and 2^64 + 13 are prime, either side of where the proof ends
  // and the Baillie-PSW test begins; 2^64 - 1 and 2^64 + 1 are not.
  const mpz_class two64 = mpz_class(1) << 64;
  for (const mpz_class& n : {mpz_class(two64 - 59), mpz_class(two64 + 13), mpz_class(two64 - 1), mpz_class(two64 + 1),
                             mpz_class(65521), mpz_class(65537), mpz_class(65535), mpz_class(65536)})
    expect_agrees(n);
  // The largest prime a `big` holds, and the number below it.
  mpz_class top = (mpz_class(1) << (16 * arith::kBigLimbs)) - 1;
  while (!gmp_says_prime(top)) top -= 2;
  expect_agrees(top);
  expect_agrees(top - 2);
}

TEST(IsPrime, CompositesThatFoolTheSixBasesOfPrimTestP) {
  // The composite of the report: stored as a factor, it passed for a prime.
  const mpz_class reported("87181965214471");
  ASSERT_EQ(reported, mpz_class(6602347) * 13204693);
  EXPECT_TRUE(fools_prim_test_p(reported));
  expect_composite(reported);
  // Others found as they were: below 2^32, below 2^64 and above it.
  for (int bits : {10, 24, 34}) {
    const mpz_class n = testsupport::first_semiprime_passing(mpz_class(1) << bits, fools_prim_test_p);
    expect_composite(n);
  }
}

TEST(IsPrime, StrongPseudoprimesToBaseTwoAndToTheFirstPrimeBases) {
  // The smallest strong pseudoprimes to every prime base up to 2, 3, 5, 7,
  // 11, 13, 17, 23, 37 and 41; the last two are above 2^64.
  for (const char* text : {"2047", "1373653", "25326001", "3215031751", "2152302898747", "3474749660383",
                           "341550071728321", "3825123056546413051", "318665857834031151167461",
                           "3317044064679887385961981"}) {
    const mpz_class n(text);
    EXPECT_TRUE(testsupport::strong_probable_prime_to(n, 2)) << text;
    expect_composite(n);
  }
  // Jaeschke's smallest strong pseudoprime to 2, 7 and 61, the bases of
  // the numbers below it.
  const mpz_class jaeschke("4759123141");
  for (unsigned long base : {2ul, 7ul, 61ul}) EXPECT_TRUE(testsupport::strong_probable_prime_to(jaeschke, base));
  expect_composite(jaeschke);
  // Strong pseudoprimes to bases 2 and 3 in each range below 2^64 that has
  // its own set of bases, and to base 2 above 2^64 and far above, where
  // the strong Lucas test alone must refuse them.
  for (int bits : {14, 16, 20, 23, 27, 31}) {
    const mpz_class n = testsupport::first_semiprime_passing(mpz_class(1) << bits, [](const mpz_class& c) {
      return testsupport::strong_probable_prime_to(c, 2) && testsupport::strong_probable_prime_to(c, 3);
    });
    expect_composite(n);
  }
  for (int bits : {33, 60, 150, 380}) {
    const mpz_class n = testsupport::first_semiprime_passing(
        mpz_class(1) << bits, [](const mpz_class& c) { return testsupport::strong_probable_prime_to(c, 2); });
    expect_composite(n);
  }
}

TEST(IsPrime, CarmichaelNumbers) {
  for (const char* text : {"561", "1105", "1729", "2465", "2821", "6601", "8911", "41041", "62745", "825265",
                           "321197185", "5394826801", "232250619601", "9746347772161"})
    expect_composite(mpz_class(text));
  for (int bits : {8, 30, 60, 120, 180}) expect_composite(testsupport::chernick_carmichael(mpz_class(1) << bits));
}

TEST(StrongLucasTest, PassesItsPseudoprimesAndPrimesAndRefusesSquares) {
  // The strong Lucas pseudoprimes with Selfridge's parameters from 65536 to
  // 200000: composites that pass it as every prime does.
  for (unsigned n : {75077u, 97439u, 100127u, 113573u, 115639u, 130139u, 155819u, 158399u, 161027u, 162133u,
                     176399u, 176471u, 189419u, 192509u, 197801u}) {
    EXPECT_TRUE(arith::detail::strong_lucas_probable_prime(Exact::of(n))) << n;
    expect_composite(n);
  }
  // And no other odd composite from 65537 to 200000.
  int passed = 0;
  for (unsigned n = 65537; n < 200000; n += 2)
    if (!gmp_says_prime(n) && arith::detail::strong_lucas_probable_prime(Exact::of(n))) ++passed;
  EXPECT_EQ(passed, 15);
  testsupport::Random rng;
  for (int limbs = 2; limbs <= arith::kBigLimbs; limbs += 3) {
    mpz_class p;
    const mpz_class v = rng.number(limbs);
    mpz_nextprime(p.get_mpz_t(), v.get_mpz_t());
    if (testsupport::limbs_of(p) > arith::kBigLimbs) continue;
    EXPECT_TRUE(arith::detail::strong_lucas_probable_prime(Exact::of(p))) << p.get_str();
    if (testsupport::limbs_of(p * p) <= arith::kBigLimbs) {
      EXPECT_FALSE(arith::detail::strong_lucas_probable_prime(Exact::of(p * p))) << p.get_str();
    }
  }
}

}  // namespace
