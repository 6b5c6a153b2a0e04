// A magnitude times or divided by one word, and the single-word operations.
#include <gtest/gtest.h>

#include "arith.h"
#include "support/operands.h"

namespace {

using arith::uint;
using arith::word;
using kerneltest::holding;
using kerneltest::room_for;
using testsupport::Exact;
using testsupport::make;
using testsupport::normal;
using testsupport::Random;
using testsupport::to_mpz;
using testsupport::words;

// Words that reach the ends of the carry and remainder ranges.
std::vector<uint> word_operands(Random& rnd) {
  // These words also serve as divisors, so none may be zero: the | 1u and the 1 + see to that for
  // the random ones.
  return {1, 2, 3, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF, static_cast<uint>(rnd.limb() | 1u), static_cast<uint>(1 + rnd.below(255))};
}

TEST(WordOps, MultiplyByWordMatchesGmp) {
  Random rnd;
  for (int n : kerneltest::all_lengths()) {
    const mpz_class a = rnd.number(n, kerneltest::any_shape(rnd));
    std::vector<uint> ws = word_operands(rnd);
    // Zero is a valid multiplier though not a valid divisor, so it is added only here.
    ws.push_back(0);
    for (uint w : ws) {
      const mpz_class want = a * w;
      // One more limb than the operand is enough, because n limbs times one word stay below
      // 2^(16(n + 1)).
      Exact x = Exact::of(a), z = room_for(n + 1);
      arith::UMUL1(w, x, z);
      EXPECT_EQ(to_mpz(z), want) << w << " * " << words(x);
      EXPECT_TRUE(normal(z)) << words(z);
      EXPECT_EQ(to_mpz(x), a);
      // The destination is also the operand here, so the buffer starts out holding a but already
      // has room for the carry limb.
      Exact y = holding(a, n + 1);
      arith::UMUL1(w, y, y);
      EXPECT_EQ(to_mpz(y), want) << "in place, " << w << " * " << a.get_str(16);
      EXPECT_TRUE(normal(y)) << words(y);
    }
    if (HasFailure()) return;
  }
}

TEST(WordOps, DivideByWordMatchesGmp) {
  Random rnd;
  for (int n : kerneltest::all_lengths()) {
    const mpz_class a = rnd.number(n, kerneltest::any_shape(rnd));
    for (uint w : word_operands(rnd)) {
      Exact x = Exact::of(a);
      // TDIV1 only returns the remainder, so it has to run before UDIV1, which replaces x by the
      // quotient. The expected values come from a, which neither call touches.
      EXPECT_EQ(arith::TDIV1(x, w), mpz_class(a % w).get_ui()) << words(x) << " mod " << w;
      EXPECT_EQ(to_mpz(x), a) << "remainder changed its operand";
      const uint rem = arith::UDIV1(x, w);
      EXPECT_EQ(rem, mpz_class(a % w).get_ui()) << a.get_str(16) << " / " << w;
      EXPECT_EQ(to_mpz(x), a / w) << a.get_str(16) << " / " << w;
      EXPECT_TRUE(normal(x)) << words(x);
    }
    if (HasFailure()) return;
  }
}

TEST(WordOps, EdgeCases) {
  struct Mul {
    uint w;
    std::vector<word> x, want;
  };
  // The last row is 2 * 0x80000000 = 2^32: the carry out of the top limb must become a new third
  // limb.
  const Mul muls[] = {
      {0, make({6, 1, 2, 3}), make({2, 0})},
      {5, make({2, 0}), make({2, 0})},
      {0xFFFF, make({2, 0xFFFF}), make({4, 0x0001, 0xFFFE})},
      {2, make({4, 0, 0x8000}), make({6, 0, 0, 1})},
  };
  for (const Mul& c : muls) {
    Exact z = room_for(4);
    arith::UMUL1(c.w, c.x.data(), z);
    EXPECT_EQ(words(z), words(c.want.data())) << c.w << " * " << words(c.x.data());
  }
  // UMUL1 by zero must not read x at all: give it a number that is not one.
  word garbage[2] = {static_cast<word>(0x7FFE), 0};
  // The header of garbage announces 16383 limbs while a single word follows it, so a loop that
  // trusted the length would run off the array.
  Exact z = room_for(1);
  arith::UMUL1(0, garbage, z);
  EXPECT_EQ(words(z), "{2, 0x0000}");

  struct Div {
    std::vector<word> x;
    uint w;
    std::vector<word> quotient;
    uint remainder;
  };
  // {4, 5, 3} is 3 * 65536 + 5 = 196613, which is 3 * 65535 + 8. In this row and the two before it
  // the quotient has one limb, so the header must be 2 even where the dividend had two limbs.
  const Div divs[] = {
      {make({2, 7}), 10, make({2, 0}), 7},
      {make({4, 0, 1}), 2, make({2, 0x8000}), 0},
      {make({4, 5, 3}), 0xFFFF, make({2, 3}), 8},
      {make({2, 0}), 7, make({2, 0}), 0},
  };
  for (const Div& c : divs) {
    // UDIV1 works in place, so it gets a copy and the table row stays intact for the messages.
    std::vector<word> x = c.x;
    EXPECT_EQ(arith::TDIV1(x.data(), c.w), c.remainder) << words(c.x.data());
    EXPECT_EQ(arith::UDIV1(x.data(), c.w), c.remainder) << words(c.x.data());
    EXPECT_EQ(words(x.data()), words(c.quotient.data())) << words(c.x.data()) << " / " << c.w;
  }
  EXPECT_EQ(arith::TDIV1(make({4, 0, 1}).data(), 3), 1);
}

TEST(WordOps, DoubleWordDivisionAndModularProduct) {
  struct Ediv {
    uint hi, lo, w, q, r;
  };
  // Each row has hi < w, which keeps the quotient within one word. In the third, 0xFFFEFFFF =
  // 0xFFFF * 0xFFFF + 0xFFFE, so quotient and remainder are both the largest possible for that
  // divisor.
  const Ediv table[] = {{1, 0, 2, 0x8000, 0},       {0, 7, 3, 2, 1},
                        {0xFFFE, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE},
                        {0x7FFF, 0xFFFF, 0x8000, 0xFFFF, 0x7FFF}};
  for (const Ediv& c : table) {
    uint q = 1, r = 1;
    arith::EDIV(c.hi, c.lo, c.w, q, r);
    EXPECT_EQ(q, c.q) << c.hi << ":" << c.lo << " / " << c.w;
    EXPECT_EQ(r, c.r) << c.hi << ":" << c.lo << " / " << c.w;
  }
  Random rnd;
  for (int i = 0; i < 2000; ++i) {
    const uint w = static_cast<uint>(1 + rnd.below(0xFFFF));
    // Drawing hi below w gives v < w * 65536, hence a quotient of at most 0xFFFF. lo may be any
    // limb.
    const uint hi = static_cast<uint>(rnd.below(w)), lo = rnd.limb();
    const std::uint64_t v = (std::uint64_t{hi} << 16) | lo;
    uint q = 0, r = 0;
    arith::EDIV(hi, lo, w, q, r);
    ASSERT_EQ(q, v / w) << v << " / " << w;
    ASSERT_EQ(r, v % w) << v << " / " << w;

    // Only a is reduced modulo w; b can be equal to or above it.
    const uint a = static_cast<uint>(rnd.below(w)), b = rnd.limb();
    // The expected product is formed in 64 bits, as 0xFFFF * 0xFFFF does not fit a 32-bit int.
    ASSERT_EQ(arith::MULMOD(a, b, w), std::uint64_t{a} * b % w) << a << " * " << b << " mod " << w;
  }
  EXPECT_EQ(arith::MULMOD(3, 5, 7), 1);
  // Here a equals the modulus, which the random loop never draws.
  EXPECT_EQ(arith::MULMOD(0xFFFF, 0xFFFF, 0xFFFF), 0);
  EXPECT_EQ(arith::MULMOD(0xFFFE, 0xFFFF, 0xFFFF), 0);
  // 0xFFFE is -1 modulo 0xFFFF, so its square is 1.
  EXPECT_EQ(arith::MULMOD(0xFFFE, 0xFFFE, 0xFFFF), 1);
}

}  // namespace
