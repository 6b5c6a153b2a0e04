// Long division against GMP, with the divisor and dividend shapes that break
// quotient estimates, in every aliasing form of quotient and remainder.
#include <gtest/gtest.h>

#include "arith.h"
#include "support/operands.h"

namespace {

using arith::word;
using kerneltest::divides_like_gmp;
using kerneltest::holding;
using kerneltest::room_for;
using testsupport::Exact;
using testsupport::limbs_of;
using testsupport::make;
using testsupport::normal;
using testsupport::Random;
using testsupport::Shape;
using testsupport::to_mpz;
using testsupport::words;

// A divisor whose normalised form is 0x8000 over all ones: the top limb
// underestimates the divisor as much as it can, so estimates made from it are
// too large by two as often as that happens at all. `shift` moves it off the
// word boundary so that every normalisation shift meets it.
mpz_class worst_divisor(int limbs, int shift) {
  const mpz_class below = mpz_class(1) << (16 * (limbs - 1));
  mpz_class d = ((below << 15) + below - 1) >> shift;
  return d == 0 ? mpz_class(1) : d;
}

mpz_class divisor_of(int limbs, Random& rnd) {
  switch (rnd.below(4)) {
    case 0:
      return worst_divisor(limbs, static_cast<int>(rnd.below(16)));
    case 1:
      return rnd.number(limbs, rnd.below(2) ? Shape::top8000 : Shape::topFFFF);
    default:
      return rnd.number(limbs, kerneltest::any_shape(rnd));
  }
}

// A dividend for d: random, or built as q * d + r with a quotient of the
// given shape and a remainder of zero, one below d, or random.
mpz_class dividend_for(const mpz_class& d, int limbs, Random& rnd) {
  const int d_limbs = limbs_of(d);
  if (limbs <= d_limbs || rnd.below(3) == 0) return rnd.number(limbs, kerneltest::any_shape(rnd));
  const mpz_class q = rnd.number(limbs - d_limbs, kerneltest::any_shape(rnd));
  mpz_class r;
  switch (rnd.below(3)) {
    case 0: r = 0; break;
    case 1: r = d - 1; break;
    default: r = mpz_class(rnd.number(d_limbs)) % d; break;
  }
  mpz_class n = q * d + r;
  while (limbs_of(n) > 98) n >>= 16;
  return n;
}

TEST(LongDivision, MatchesGmpForAllLengthsAndAliasForms) {
  Random rnd;
  for (int nu = 1; nu <= 98; ++nu) {
    std::vector<int> lengths = kerneltest::partner_lengths(nu, rnd);
    lengths.push_back(static_cast<int>(1 + rnd.below(nu)));
    for (int nd : lengths) {
      const mpz_class d = divisor_of(nd, rnd);
      const mpz_class n = dividend_for(d, nu, rnd);
      ASSERT_TRUE(divides_like_gmp(n, d));
    }
  }
}

TEST(LongDivision, WorstCaseDivisorsForEveryShift) {
  Random rnd;
  for (int shift = 0; shift < 16; ++shift) {
    for (int nd : {2, 3, 4, 5, 17, 49, 97, 98}) {
      const mpz_class d = worst_divisor(nd, shift);
      for (int nu = limbs_of(d); nu <= 98; nu += 1 + static_cast<int>(rnd.below(13))) {
        // A window top equal to the divisor's top limb, all-ones dividends,
        // and random ones.
        const mpz_class ones = rnd.number(nu, Shape::ones);
        ASSERT_TRUE(divides_like_gmp(ones, d));
        ASSERT_TRUE(divides_like_gmp(dividend_for(d, nu, rnd), d));
        ASSERT_TRUE(divides_like_gmp(rnd.number(nu, Shape::topFFFF), d));
      }
    }
  }
}

TEST(LongDivision, ZeroPartialRemainders) {
  Random rnd;
  for (int nd : {2, 3, 7, 49, 60}) {
    // A divisor with zero limbs inside, times powers of 65536 and times a
    // quotient that is mostly zero limbs: every window below the top cancels.
    const mpz_class d = rnd.number(nd, Shape::sparse) | 1;
    for (int k = 0; nd + k <= 98; k += 1 + static_cast<int>(rnd.below(9))) {
      ASSERT_TRUE(divides_like_gmp(d << (16 * k), d));
      ASSERT_TRUE(divides_like_gmp(d * rnd.number(k + 1, Shape::sparse) % (mpz_class(1) << (16 * 98)), d));
      ASSERT_TRUE(divides_like_gmp((d << (16 * k)) + 1, d));
    }
  }
}

TEST(LongDivision, SameNumberAsBothOperands) {
  Random rnd;
  for (int n : kerneltest::all_lengths()) {
    const mpz_class a = rnd.number(n, kerneltest::any_shape(rnd));
    const int q_room = 2;  // (limbs of uu) - (limbs of dd) + 2
    {
      Exact x = Exact::of(a), q = room_for(q_room), r = room_for(1);
      arith::udiv(x, x, q, r);
      EXPECT_EQ(words(q), "{2, 0x0001}") << words(x);
      EXPECT_EQ(words(r), "{2, 0x0000}") << words(x);
      EXPECT_EQ(to_mpz(x), a);
    }
    {
      Exact x = holding(a, q_room), r = room_for(1);
      arith::udiv(x, x, x, r);
      EXPECT_EQ(words(x), "{2, 0x0001}");
      EXPECT_EQ(words(r), "{2, 0x0000}");
    }
    {
      Exact x = Exact::of(a), q = room_for(q_room);
      arith::udiv(x, x, q, x);
      EXPECT_EQ(words(q), "{2, 0x0001}");
      EXPECT_EQ(words(x), "{2, 0x0000}");
    }
    if (HasFailure()) return;
  }
}

TEST(LongDivision, KnownQuotientsAndRemainders) {
  const mpz_class p30("1000000000000000000000000000000"), p15("1000000000000000");
  struct Case {
    const char* name;
    mpz_class n, d, q, r;
  };
  auto v = [](std::initializer_list<unsigned> ws) { return to_mpz(make(ws).data()); };
  const Case cases[] = {
      {"one-limb divisor larger than the dividend", v({2, 5}), v({2, 7}), 0, 5},
      {"equal operands", v({2, 7}), v({2, 7}), 1, 0},
      {"zero dividend, two-limb divisor", v({2, 0}), v({4, 0, 16}), 0, 0},
      {"2^32 by 65537", v({6, 0, 0, 1}), v({4, 1, 1}), 0xFFFF, 1},
      {"2^48 - 1 by 2^32 - 1", v({6, 0xFFFF, 0xFFFF, 0xFFFF}), v({4, 0xFFFF, 0xFFFF}), 65536, 0xFFFF},
      {"normalisation shift 15", v({4, 3, 5}), v({4, 0, 1}), 5, 3},
      {"10^30 by 10^15 + 7", p30, p15 + 7, p30 / (p15 + 7), 49},
      {"estimate corrected twice", v({6, 0x0002, 0x0002, 0x8000}), v({4, 0xFFFE, 0x8001}), 0xFFFC,
       v({4, 0xFFFA, 0x000B})},
      {"estimate corrected once, then window top equal to the divisor's", v({6, 0xFFFF, 0x7FFF, 0xFFFE}),
       v({4, 0x8000, 0xFFFE}), 0xFFFF, v({4, 0x7FFF, 0xFFFE})},
      {"zero partial remainders", v({10, 0, 0, 0x0005, 0, 0x0300}), v({6, 0x0005, 0, 0x0300}), mpz_class(1) << 32, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.q * c.d + c.r, c.n) << "table row is wrong: " << c.name;
    Exact u = Exact::of(c.n), dv = Exact::of(c.d);
    Exact q = room_for(std::max(limbs_of(c.n) - limbs_of(c.d) + 2, 1)), r = room_for(limbs_of(c.r));
    arith::udiv(u, dv, q, r);
    EXPECT_EQ(to_mpz(q), c.q) << c.name << ": " << words(q);
    EXPECT_EQ(to_mpz(r), c.r) << c.name << ": " << words(r);
    EXPECT_TRUE(normal(q) && normal(r)) << c.name << ": " << words(q) << " " << words(r);
    EXPECT_TRUE(divides_like_gmp(c.n, c.d)) << c.name;
  }
  EXPECT_EQ(limbs_of(p30 / (p15 + 7)), 4);
}

}  // namespace
