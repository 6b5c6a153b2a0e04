// Sign operations and the right shift.
#include <gtest/gtest.h>

#include "arith.h"
#include "support/operands.h"

namespace {

using arith::word;
using kerneltest::holding;
using testsupport::Exact;
using testsupport::from_mpz;
using testsupport::make;
using testsupport::normal;
using testsupport::Random;
using testsupport::to_mpz;
using testsupport::words;

// GMP's cmp promises only the sign of its result, while scmp is held to exactly -1, 0 or 1.
int sign_of(int c) { return (c > 0) - (c < 0); }

// One draw in eight is zero, which random numbers of up to 49 limbs would hardly ever produce.
// Negating that zero leaves it zero.
mpz_class signed_number(Random& rnd) {
  mpz_class v = rnd.below(8) == 0 ? mpz_class(0) : rnd.any(49);
  return rnd.below(2) ? mpz_class(-v) : v;
}

TEST(Sign, CompareAndCopyWithSigns) {
  Random rnd;
  for (int i = 0; i < 3000; ++i) {
    const mpz_class a = signed_number(rnd);
    // Two independent draws are seldom equal, so one time in four b is made a copy of a to reach
    // the result 0 with two separate buffers.
    const mpz_class b = rnd.below(4) == 0 ? a : signed_number(rnd);
    Exact x = Exact::of(a), y = Exact::of(b);
    ASSERT_EQ(arith::scmp(x, y), sign_of(cmp(a, b))) << words(x) << " vs " << words(y);
    ASSERT_EQ(to_mpz(x), a);
    ASSERT_EQ(to_mpz(y), b);
    ASSERT_EQ(arith::scmp(x, x), 0);
    Exact z = kerneltest::room_for(testsupport::limbs_of(a));
    arith::smov(x, z);
    // Comparing words and not values also checks the length word and its sign bit.
    ASSERT_EQ(words(z), words(x));
    ASSERT_EQ(to_mpz(x), a);
    arith::smov(x, x);
    ASSERT_EQ(to_mpz(x), a);
    ASSERT_EQ(arith::negative(x), a < 0 ? 1 : 0);
  }
  // A copy leaves the destination's words above its top limb alone.
  Exact dest(6, static_cast<word>(0x1234));
  // The source is -5 in two words, so only dest[0] and dest[1] may be written; dest[2] must keep
  // its filler.
  arith::smov(make({0x8002, 5}).data(), dest);
  EXPECT_EQ(to_mpz(dest), -5);
  EXPECT_EQ(dest[2], 0x1234);
}

// Each number is negated twice and must come back unchanged, then loses its sign through absoly.
// All three steps work in place on the same buffer.
TEST(Sign, NegateAndAbsolute) {
  Random rnd;
  for (int i = 0; i < 500; ++i) {
    const mpz_class a = signed_number(rnd);
    Exact x = Exact::of(a);
    arith::negate(x);
    EXPECT_EQ(to_mpz(x), -a);
    EXPECT_TRUE(normal(x)) << words(x) << " from " << a.get_str();
    arith::negate(x);
    EXPECT_EQ(to_mpz(x), a);
    arith::absoly(x);
    EXPECT_EQ(to_mpz(x), abs(a));
    EXPECT_EQ(arith::negative(x), 0);
  }
  // Zero keeps the length word 2 and must not become 0x8002, or there would be two forms of the
  // same number.
  std::vector<word> z = make({2, 0});
  arith::negate(z.data());
  EXPECT_EQ(words(z.data()), "{2, 0x0000}") << "zero never gets a sign";
  std::vector<word> five = make({2, 5});
  arith::negate(five.data());
  EXPECT_EQ(static_cast<arith::uint>(five[0]), 0x8002);
}

// 70000 needs two limbs and 3 needs one. The longer number is the greater when both are positive
// and the smaller when both are negative, so -70000 against -3 gives -1. With different signs the
// lengths must not count, as in 3 against -70000.
TEST(Sign, CompareEdgeCases) {
  struct Case {
    long a, b;
    int want;
  };
  const Case cases[] = {{-5, -3, -1}, {0, -1, 1}, {-1, 0, -1}, {-7, -7, 0}, {3, -70000, 1},
                        {-70000, -3, -1}, {-3, -70000, 1}, {70000, 3, 1}};
  for (const Case& c : cases) {
    word x[4], y[4];
    from_mpz(mpz_class(c.a), x);
    from_mpz(mpz_class(c.b), y);
    EXPECT_EQ(arith::scmp(x, y), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(to_mpz(x), c.a);
    EXPECT_EQ(to_mpz(y), c.b);
  }
}

TEST(Shift, RightShiftMatchesGmp) {
  Random rnd;
  for (int n : kerneltest::all_lengths()) {
    const mpz_class a = rnd.number(n, kerneltest::any_shape(rnd));
    // A count of zero or less must leave the number alone, and 16, the largest count tried, moves
    // it down by a whole limb.
    for (int count = -3; count <= 16; ++count) {
      // The shift works in place, so each count starts from a fresh copy of a.
      Exact x = holding(a, n + 1);
      arith::shiftright(x, count);
      const mpz_class want = count <= 0 ? a : mpz_class(a >> count);
      EXPECT_EQ(to_mpz(x), want) << a.get_str(16) << " >> " << count;
      EXPECT_TRUE(normal(x)) << words(x);
    }
    // EXPECT does not end the test, so this stops after the first length that fails instead of
    // repeating the failure for the rest.
    if (HasFailure()) return;
  }
  struct Case {
    std::vector<word> x;
    int count;
    std::vector<word> want;
  };
  // Bits cross from the upper limb into the lower: 0x56781234 >> 4 is 0x05678123, stored as 0x8123
  // and 0x0567. When the top limb becomes zero the length shrinks, as in 65536 >> 16, which goes
  // from 4 words to 2.
  const Case cases[] = {
      {make({2, 1}), 1, make({2, 0})},
      {make({2, 6}), 1, make({2, 3})},
      {make({4, 0, 1}), 16, make({2, 1})},
      {make({4, 0x1234, 0x5678}), 4, make({4, 0x8123, 0x0567})},
      {make({2, 0xFFFF}), 16, make({2, 0})},
      {make({4, 5, 7}), 0, make({4, 5, 7})},
      {make({4, 5, 7}), -3, make({4, 5, 7})},
  };
  for (const Case& c : cases) {
    std::vector<word> x = c.x;
    // Puts a filler word above the top limb, which the shift must not draw from. In the case
    // shifted by 4 its low bits would turn the top limb 0x0567 into 0xA567.
    x.resize(x.size() + 1, static_cast<word>(0x5A5A));
    arith::shiftright(x.data(), c.count);
    EXPECT_EQ(words(x.data()), words(c.want.data())) << words(c.x.data()) << " >> " << c.count;
  }
}

}  // namespace
