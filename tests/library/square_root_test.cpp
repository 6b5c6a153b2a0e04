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

}  // namespace
