// Full product and the left shift, against GMP.
#include <gtest/gtest.h>

#include "arith.h"
#include "support/operands.h"

namespace {

using arith::uint;
using arith::word;
using kerneltest::each_alias;
using kerneltest::holding;
using testsupport::Exact;
using testsupport::make;
using testsupport::normal;
using testsupport::Random;
using testsupport::to_mpz;
using testsupport::words;

// Each pair goes through each_alias, which compares value and normal form with GMP's product and
// checks that an operand that is not the destination keeps its value.
TEST(Product, MatchesGmpInEveryAliasForm) {
  Random rnd;
  auto mul = [](const word* x, const word* y, word* z) { arith::UMUL(x, y, z); };
  for (int nx : kerneltest::all_lengths()) {
    for (int ny : kerneltest::partner_lengths(nx, rnd)) {
      const mpz_class a = rnd.number(nx, kerneltest::any_shape(rnd));
      const mpz_class b = rnd.number(ny, kerneltest::any_shape(rnd));
      // A product of nx and ny limbs never needs more than nx + ny, so the destination gets
      // exactly that bound.
      each_alias(mul, a, b, a * b, nx + ny);
    }
    // Squares, in place and not; all ones gives the largest carries.
    const mpz_class a = rnd.number(nx, kerneltest::any_shape(rnd));
    each_alias(mul, a, a, a * a, 2 * nx);
    const mpz_class ones = rnd.number(nx, testsupport::Shape::ones);
    each_alias(mul, ones, ones, ones * ones, 2 * nx);
    // Zero still occupies one limb, so nx + ny becomes nx + 1 here.
    each_alias(mul, a, mpz_class(0), mpz_class(0), nx + 1);
    each_alias(mul, mpz_class(0), a, mpz_class(0), nx + 1);
    if (HasFailure()) return;
  }
}

TEST(Product, EdgeCases) {
  struct Case {
    std::vector<word> x, y, want;
  };
  // The first word is twice the limb count and the limbs follow lowest first: 0xFFFF squared is
  // 0xFFFE0001, stored as {4, 0x0001, 0xFFFE}. 65536 squared is 2^32, three limbs where the bound
  // is four, so the leading zero limb must be dropped.
  const Case cases[] = {
      {make({2, 0xFFFF}), make({2, 0xFFFF}), make({4, 0x0001, 0xFFFE})},
      {make({4, 0, 1}), make({4, 0, 1}), make({6, 0, 0, 1})},
      {make({2, 2}), make({2, 3}), make({2, 6})},
      {make({2, 0}), make({6, 1, 2, 3}), make({2, 0})},
      {make({6, 1, 2, 3}), make({2, 0}), make({2, 0})},
  };
  for (const Case& c : cases) {
    Exact z = kerneltest::room_for(4);
    arith::UMUL(c.x.data(), c.y.data(), z);
    EXPECT_EQ(words(z), words(c.want.data())) << words(c.x.data()) << " * " << words(c.y.data());
  }
}

TEST(Shift, LeftShiftMatchesGmp) {
  Random rnd;
  for (int n : kerneltest::all_lengths()) {
    const mpz_class a = rnd.number(n, kerneltest::any_shape(rnd));
    for (uint k = 0; k < 16; ++k) {
      // Shifting by less than 16 bits adds at most one limb. SHIFTLEFT overwrites x, so each k
      // starts from a fresh copy.
      Exact x = holding(a, n + 1);
      arith::SHIFTLEFT(x, k);
      EXPECT_EQ(to_mpz(x), a << k) << a.get_str(16) << " << " << k;
      EXPECT_TRUE(normal(x)) << words(x);
    }
    if (HasFailure()) return;
  }
  struct Case {
    std::vector<word> x;
    uint k;
    std::vector<word> want;
  };
  const Case cases[] = {
      {make({2, 0x8001}), 1, make({4, 0x0002, 0x0001})},
      {make({4, 0x1234, 0x5678}), 0, make({4, 0x1234, 0x5678})},
      {make({2, 0}), 15, make({2, 0})},
      {make({2, 1}), 15, make({2, 0x8000})},
  };
  for (const Case& c : cases) {
    std::vector<word> x = c.x;
    // Room for the limb a carry may add, as in 0x8001 << 1 = 0x10002. The filler is not zero, so a
    // carry limb counted but not written shows up.
    x.resize(x.size() + 1, static_cast<word>(0x5A5A));
    arith::SHIFTLEFT(x.data(), c.k);
    EXPECT_EQ(words(x.data()), words(c.want.data())) << words(c.x.data()) << " << " << c.k;
  }
}

TEST(Shift, LeadingZeroCountNormalisesEveryWord) {
  // Zero is left out, since no shift brings a set bit to its top. The counter is wider than 16
  // bits, or it could never pass 0xFFFF and end the loop.
  for (unsigned w = 1; w <= 0xFFFF; ++w) {
    word count = -1;
    arith::LEFTNORM(static_cast<uint>(w), count);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, 15);
    // Bits pushed past the limb stay visible in the wider type: 0x00FF << 8 is 0xFF00, but a count
    // of 9 would give 0x1FE00 and fail the upper bound.
    const unsigned shifted = w << count;
    ASSERT_TRUE(shifted >= 0x8000 && shifted <= 0xFFFF) << w << " gave " << count;
  }
  const std::pair<uint, int> cases[] = {{0x8000, 0}, {0xFFFF, 0}, {0x00FF, 8}, {1, 15}, {0x7FFF, 1}};
  for (auto [w, want] : cases) {
    word count = -1;
    arith::LEFTNORM(w, count);
    EXPECT_EQ(count, want) << w;
  }
}

}  // namespace
