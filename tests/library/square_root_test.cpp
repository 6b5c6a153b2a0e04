// Integer square root against GMP, and its abort on a negative number.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "arith.h"
#include "support/numbers.h"
#include "support/process.h"

namespace {

using testsupport::Exact;
using testsupport::normal;
using testsupport::to_mpz;
using testsupport::words;

// floor(sqrt(v)) in normal form, and x left as it was.
::testing::AssertionResult sqrt_matches(const mpz_class& v) {
  const Exact x = Exact::of(v);
  Exact r(arith::kBigWords);
  arith::BigUnsSqrt(x, r);
  if (to_mpz(r) != sqrt(v) || !normal(r) || to_mpz(x) != v)
    return ::testing::AssertionFailure() << "sqrt of " << v.get_str(16) << " gave " << words(r);
  return ::testing::AssertionSuccess();
}

TEST(SquareRoot, EveryOneLimbValueAndTheFirstTwoLimbOnes) {
  for (unsigned v = 0; v < 70000; ++v) ASSERT_TRUE(sqrt_matches(v));
}

TEST(SquareRoot, MatchesGmpAcrossABig) {
  testsupport::Random rnd;
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(sqrt_matches(rnd.any(49)));
  ASSERT_TRUE(sqrt_matches((mpz_class(1) << 784) - 1));
}

TEST(SquareRoot, NeighboursOfSquares) {
  // k*k - 1 makes the candidates alternate between k - 1 and k.
  testsupport::Random rnd;
  for (int i = 0; i < 1000; ++i) {
    mpz_class k = rnd.any(25);
    if (k < 256) k += 256;
    while (mpz_sizeinbase(k.get_mpz_t(), 2) > 392) k >>= 1;
    for (int d : {-1, 0, 1}) ASSERT_TRUE(sqrt_matches(k * k + d));
  }
  const mpz_class k = (mpz_class(1) << 392) - 1;
  for (int d : {-1, 0, 1}) ASSERT_TRUE(sqrt_matches(k * k + d));
}

TEST(SquareRoot, NegativeNumberHaltsWithStatus3AndNoExitHandlers) {
  const auto r = testsupport::run_in_child([] {
    std::atexit([] { std::fputs("exit handler ran\n", stdout); });
    std::fputs("before ", stdout);  // still buffered when the abort comes
    const Exact x = Exact::of(-25);
    arith::big root;
    arith::BigUnsSqrt(x, root);
    std::fputs("returned\n", stdout);
  });
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "before Square root of negative number. Halt.\n");
}

// The seams of the methods: numbers up to 128 bits are done in machine
// words, larger ones seeded from their top bits at every bit offset.
const mpz_class kLimit = mpz_class(1) << 784;

void expect_near(const mpz_class& v) {
  for (int d = -2; d <= 2; ++d) {
    const mpz_class w = v + d;
    if (w >= 0 && w < kLimit) {
      ASSERT_TRUE(sqrt_matches(w)) << "offset " << d;
    }
  }
}

TEST(SquareRootPaths, PowersOfTwoAndTheirNeighboursAtEveryBitLength) {
  // Every bit length moves the cut between the seed bits and the rest.
  for (int b = 0; b <= 784; ++b) {
    SCOPED_TRACE(b);
    expect_near(mpz_class(1) << b);
  }
}

TEST(SquareRootPaths, SquaresOfAllOnesAndOfPowersOfTwoAtEveryRootLength) {
  // (2^b - 1)^2 + 1 .. - 1 and 4^b +- 1: roots just below and at a power of
  // two, where a seed rounded up or a square one limb longer would show.
  for (int b = 1; b <= 392; ++b) {
    SCOPED_TRACE(b);
    const mpz_class ones = (mpz_class(1) << b) - 1;
    expect_near(ones * ones);
    const mpz_class power = mpz_class(1) << b;
    expect_near(power * power);
  }
}

TEST(SquareRootPaths, RandomSquaresAndNeighboursAtEachLimbCount) {
  testsupport::Random rnd;
  for (int limbs = 1; limbs <= 25; ++limbs) {
    SCOPED_TRACE(limbs);
    for (int i = 0; i < 40; ++i) {
      mpz_class k = rnd.any(limbs);
      if (k == 0) k = 1;
      if (k * k >= kLimit) continue;
      expect_near(k * k);
      expect_near(k * k + k);  // halfway between two squares
    }
  }
}

TEST(SquareRootPaths, MachineWordSeams) {
  // Around 2^64 and 2^128: four and five limbs, eight and nine.
  const mpz_class w64 = mpz_class(1) << 64;
  const mpz_class w128 = mpz_class(1) << 128;
  const mpz_class seams[] = {w64, w128, w128 - w64, (w64 - 1) * (w64 - 1), w128 - 1};
  for (const mpz_class& v : seams) expect_near(v);
}

}  // namespace
