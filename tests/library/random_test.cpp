// Random words and numbers: rand16's use of the 15-bit source, BigRand's
// limbs and reduction, and the parity test.
#include <gtest/gtest.h>

#include "arith.h"
#include "support/sources.h"
#include "support/numbers.h"

namespace {

using testsupport::ScriptedRandom;
using testsupport::Exact;
using testsupport::to_mpz;

// The result is the first draw shifted left by one, XORed with the second. Two draws of 32767 give
// 0xFFFE ^ 0x7FFF = 0x8001, which is 32769. The pairs with a zero show each draw's share alone.
TEST(Rand16, TakesTwoDrawsAndShiftsTheFirst) {
  struct Case {
    int a, b, expected;
  } cases[] = {
      {1, 0, 2},
      {0, 1, 1},
      {32767, 32767, 32769},
      {0x4000, 0, 0x8000},   // bit 14 of the first draw is bit 15
      {32767, 0, 0xFFFE},
      {0, 32767, 32767},
  };
  for (const Case& c : cases) {
    ScriptedRandom script({c.a, c.b});
    EXPECT_EQ(arith::rand16(), c.expected) << c.a << ", " << c.b;
    EXPECT_EQ(ScriptedRandom::calls(), 2);
  }
}

// The scripted draws make rand16 return 15314, so the bound 7 must give 5, the bound 1000 must
// give 314 and the bound 1 must give 0. The order of the two draws matters, since only the first
// is shifted.
TEST(BigRand, OneLimbBoundGivesRand16ModuloTheBound) {
  const unsigned bounds[] = {1, 2, 3, 7, 1000, 65521, 65535};
  for (unsigned k : bounds) {
    ScriptedRandom script({12345, 23456});  // rand16 = 24690 ^ 23456
    const int value = ((12345 << 1) ^ 23456) & 0xFFFF;
    Exact bound = Exact::of(k);
    Exact r(2);
    arith::BigRand(bound, r);
    EXPECT_EQ(to_mpz(r), value % k) << "bound " << k;
    EXPECT_TRUE(testsupport::normal(r));
    EXPECT_EQ(ScriptedRandom::calls(), 2);
  }
}

TEST(BigRand, FillsOneLimbPerRand16LowestFirstAndReduces) {
  testsupport::Random rng;
  for (int limbs : {2, 3, 17, 48, 49}) {
    for (testsupport::Shape shape : testsupport::kAllShapes) {
      const mpz_class k = rng.number(limbs, shape);
      std::vector<int> draws;
      for (int i = 0; i < 2 * limbs; ++i) draws.push_back(static_cast<int>(rng.below(32768)));
      mpz_class drawn = 0;
      // BigRand fills the lowest limb from the first pair of draws, so the expected number is put
      // together from the last pair down to the first.
      for (int i = limbs - 1; i >= 0; --i) {
        drawn = drawn * 65536 + (((draws[2 * i] << 1) ^ draws[2 * i + 1]) & 0xFFFF);
      }
      ScriptedRandom script(draws);
      Exact bound = Exact::of(k);
      // Room for the length word and as many limbs as the bound has, since the unreduced draw can
      // fill them all.
      Exact r(limbs + 1);
      arith::BigRand(bound, r);
      EXPECT_EQ(to_mpz(r), drawn % k) << limbs << " limbs";
      EXPECT_TRUE(testsupport::normal(r)) << testsupport::words(r);
      EXPECT_EQ(ScriptedRandom::calls(), 2 * limbs);
      EXPECT_EQ(to_mpz(bound), k);
    }
  }
}

// The bound 2^40 has three limbs and so uses up six draws. The first pair gives 2 * 2 ^ 1 = 5 and
// the others give zero limbs, so the length word must come down to 2, for itself and one limb.
TEST(BigRand, ZeroTopLimbsAreDropped) {
  // Three limbs drawn as 5, 0, 0 give the one-limb number 5.
  ScriptedRandom script({2, 1, 0, 0, 0, 0});
  mpz_class k = mpz_class(1) << 40;
  Exact bound = Exact::of(k);
  Exact r(4);
  arith::BigRand(bound, r);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(to_mpz(r), 5);
}

// Only bit 0 of the lowest limb decides. The two-limb cases set the limbs against each other: an
// even low limb under the odd 0xFFFF gives 0, and an odd one under the even 0x8000 gives 1.
TEST(Odd, IsTheParityOfTheMagnitude) {
  struct Case {
    std::vector<arith::word> n;
    int expected;
  } cases[] = {
      {testsupport::make({2, 0}), 0},
      {testsupport::make({2, 3}), 1},
      {testsupport::make({2, 4}), 0},
      {testsupport::make({0x8002, 3}), 1},  // sign bit set
      {testsupport::make({4, 0xFFFE, 0xFFFF}), 0},
      {testsupport::make({4, 0x0001, 0x8000}), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(arith::odd(c.n.data()), c.expected) << testsupport::words(c.n.data());
}

}  // namespace
