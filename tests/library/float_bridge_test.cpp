// Conversions to and from double precision against GMP.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arith.h"
#include "support/numbers.h"

namespace {

using arith::word;
using testsupport::Exact;
using testsupport::normal;
using testsupport::to_mpz;
using testsupport::words;

TEST(FloatBridge, DoubleValueWithinOneRounding) {
  testsupport::Random rnd;
  const mpz_class exact_limit = mpz_class(1) << 53;
  for (int i = 0; i < 3000; ++i) {
    mpz_class v = rnd.any(i % 4 == 0 ? 4 : 49);
    const bool neg = rnd.below(2) != 0;
    const Exact x = Exact::of(neg ? mpz_class(-v) : v);
    const double got = arith::doubleValue(x);
    // mpz_get_d truncates: the true value lies in [lower, next double up).
    const double lower = mpz_get_d(v.get_mpz_t());
    if (v < exact_limit) {
      EXPECT_EQ(got, neg ? -lower : lower) << v;
    } else {
      const double upper = std::nextafter(lower, std::numeric_limits<double>::infinity());
      const double mag = std::fabs(got);
      EXPECT_TRUE(mag == lower || mag == upper) << v.get_str(16) << " gave " << got;
      EXPECT_EQ(std::signbit(got), neg);
    }
  }
}

TEST(FloatBridge, DoubleValueEdges) {
  const mpz_class two53 = mpz_class(1) << 53;
  struct Case { mpz_class v; double expect; };
  const Case cases[] = {{0, 0.0},          {65535, 65535.0},         {0x8000, 32768.0},
                        {-1, -1.0},        {two53 + 1, 9007199254740992.0},  // ties to even
                        {(mpz_class(1) << 784) - 1, std::ldexp(1.0, 784)}};
  for (const auto& c : cases) EXPECT_EQ(arith::doubleValue(Exact::of(c.v)), c.expect) << c.v;
}

TEST(FloatBridge, DoubleToNumberTruncatesTowardZero) {
  testsupport::Random rnd;
  for (int i = 0; i < 3000; ++i) {
    // Doubles of every size a `big` can take, with a fraction where the
    // magnitude leaves room for one.
    const mpz_class v = rnd.any(49);
    double m = mpz_get_d(v.get_mpz_t());
    if (m < std::ldexp(1.0, 50)) m += static_cast<double>(rnd.below(1000)) / 1000.0;
    if (rnd.below(2)) m = -m;
    Exact n(arith::kBigWords);
    arith::double_to_number(m, n);
    EXPECT_EQ(to_mpz(n), mpz_class(m)) << m;  // mpz_class(double) truncates
    EXPECT_TRUE(normal(n)) << words(n);
  }
}

TEST(FloatBridge, DoubleToNumberEdgesAndOutOfRange) {
  const mpz_class largest = (mpz_class(1) << 784) - 1;
  const double inf = std::numeric_limits<double>::infinity();
  const double below_limit = std::nextafter(std::ldexp(1.0, 784), 0.0);
  struct Case { double m; mpz_class expect; };
  const Case cases[] = {
      {0.0, 0},         {65536.0, 65536},   {123456.9, 123456}, {-70000.5, -70000},
      {-3.7, -3},       {below_limit, mpz_class(below_limit)},
      // Beyond the range of a `big`: defined results, never a limb written
      // past the destination.
      {-0.5, 0},        {-0.0, 0},          {std::nan(""), 0},
      {inf, largest},   {-inf, -largest},   {std::ldexp(1.0, 784), largest},
      {-std::ldexp(1.0, 1000), -largest},
  };
  for (const auto& c : cases) {
    Exact n(arith::kBigWords);
    arith::double_to_number(c.m, n);
    EXPECT_EQ(to_mpz(n), c.expect) << c.m;
    EXPECT_TRUE(normal(n)) << c.m << ": " << words(n);  // zero never signed
  }
}

}  // namespace
