// Copy, compare, add and subtract of magnitudes, against GMP.
#include <gtest/gtest.h>

#include "arith.h"
#include "support/operands.h"

namespace {

using arith::uint;
using arith::word;
using kerneltest::each_alias;
using kerneltest::holding;
using kerneltest::room_for;
using testsupport::Exact;
using testsupport::limbs_of;
using testsupport::make;
using testsupport::Random;
using testsupport::to_mpz;
using testsupport::words;

// GMP promises only the sign of a comparison, while UCMP is held to exactly -1, 0 or 1.
int sign_of(int c) { return (c > 0) - (c < 0); }

TEST(Magnitude, AddMatchesGmpInEveryAliasForm) {
  Random rnd;
  auto add = [](const word* x, const word* y, word* z) { arith::UADD(x, y, z); };
  for (int nx : kerneltest::all_lengths()) {
    for (int ny : kerneltest::partner_lengths(nx, rnd)) {
      const mpz_class a = rnd.number(nx, kerneltest::any_shape(rnd));
      const mpz_class b = rnd.number(ny, kerneltest::any_shape(rnd));
      // A sum has at most one limb more than its longer operand: 0xFFFF + 1 = 0x10000 takes two.
      each_alias(add, a, b, a + b, std::max(nx, ny) + 1);
    }
    // All ones plus one carries out of every limb; x + x doubles.
    const mpz_class ones = rnd.number(nx, testsupport::Shape::ones);
    // With one limb these are 0xFFFF + 1 = 0x10000 and 0xFFFF + 0xFFFF = 0x1FFFE, both of which
    // need the extra limb.
    each_alias(add, ones, mpz_class(1), ones + 1, nx + 1);
    each_alias(add, ones, ones, 2 * ones, nx + 1);
    // Stopping at the first length that fails keeps one mistake from being reported again at every
    // longer length.
    if (HasFailure()) return;
  }
}

TEST(Magnitude, SubtractMatchesGmpInEveryAliasForm) {
  Random rnd;
  auto sub = [](const word* x, const word* y, word* z) { arith::USUB(x, y, z); };
  for (int nx : kerneltest::all_lengths()) {
    for (int ny : kerneltest::partner_lengths(nx, rnd)) {
      // USUB needs x >= y. Longer partners are skipped here, and operands of equal length may
      // still come in the wrong order, which the swap below puts right.
      if (ny > nx) continue;
      mpz_class a = rnd.number(nx, kerneltest::any_shape(rnd));
      mpz_class b = rnd.number(ny, kerneltest::any_shape(rnd));
      if (b > a) std::swap(a, b);
      // The room is counted from a after the swap, since a difference is never longer than its
      // larger operand.
      each_alias(sub, a, b, a - b, limbs_of(a));
    }
    // Top limbs that cancel leave a much shorter result; a borrow that runs
    // through every limb; x - x is zero.
    const mpz_class a = rnd.number(nx, kerneltest::any_shape(rnd));
    const mpz_class low = rnd.number(1 + static_cast<int>(rnd.below(nx)));
    // Taking a - low from a leaves low, which may have far fewer limbs than a. The guard is needed
    // because low can be as long as a and larger, and a - low would then be negative.
    if (low <= a) each_alias(sub, a, a - low, low, nx);
    const mpz_class power = mpz_class(1) << (16 * nx);
    // power >> 16 is a one in limb nx with zeros below it. For nx = 2 this is 0x10000 - 1 =
    // 0xFFFF, a limb shorter than the operand. With nx = 1 there is no lower limb to borrow
    // through.
    if (nx > 1) each_alias(sub, power >> 16, mpz_class(1), (power >> 16) - 1, nx);
    each_alias(sub, a, a, mpz_class(0), nx);
    if (HasFailure()) return;
  }
}

TEST(Magnitude, CompareAgreesWithGmp) {
  Random rnd;
  for (int n : kerneltest::all_lengths()) {
    const mpz_class a = rnd.number(n, kerneltest::any_shape(rnd));
    // Same length, differing in exactly one limb at a random place, both ways.
    const int at = static_cast<int>(rnd.below(n));
    // The mask is at least 1, so the chosen limb is sure to change.
    mpz_class b = a ^ (mpz_class(1 + rnd.below(0xFFFF)) << (16 * at));
    // The flip can clear the top limb, as when 3 is flipped by 3, and length alone would then
    // decide. a - 1 takes its place.
    if (limbs_of(b) != n) b = a - 1;
    const mpz_class c = rnd.number(static_cast<int>(1 + rnd.below(98)), kerneltest::any_shape(rnd));
    // Each unequal pair is compared in both orders, so both signs are seen. The pair of a with
    // itself puts equal values in two separate arrays.
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, a}, std::pair{a, c}, std::pair{c, a}}) {
      Exact ex = Exact::of(x), ey = Exact::of(y);
      EXPECT_EQ(arith::UCMP(ex, ey), sign_of(cmp(x, y))) << words(ex) << " vs " << words(ey);
    }
    // Here both arguments are the same array, which the loop above does not try.
    Exact ex = Exact::of(a);
    EXPECT_EQ(arith::UCMP(ex, ex), 0);
  }
}

TEST(Magnitude, CopyWritesOnlyTheWordsInUse) {
  Random rnd;
  for (int n : kerneltest::all_lengths()) {
    const mpz_class a = rnd.number(n, kerneltest::any_shape(rnd));
    Exact x = Exact::of(a);
    // The destination has room for n limbs and no more, so a copy that wrote further would leave
    // its room.
    Exact y = room_for(n);
    arith::UMOV(x, y);
    EXPECT_EQ(to_mpz(y), a);
    // A longer destination keeps what it held above the new top limb.
    Exact wide(n + 4, static_cast<word>(0x1234));
    arith::UMOV(x, wide);
    EXPECT_EQ(to_mpz(wide), a);
    // Word 0 is the length and words 1 to n are the limbs, so for n = 1 words 2, 3 and 4 must
    // still hold the filler.
    for (int k = n + 1; k < n + 4; ++k) EXPECT_EQ(wide[k], 0x1234) << "word " << k << " of " << n;
    // Source and destination may be the same array, and the value must survive that.
    arith::UMOV(x, x);
    EXPECT_EQ(to_mpz(x), a);
  }
}

// Operands and results are written out word by word, length first, so a wrong length shows up as
// well as a wrong limb.
struct Case {
  const char* name;
  std::vector<word> x, y, want;
};

// Grows v to one length word plus the given limbs, and never shortens it. The added words are
// nonzero filler, so a result word that was not written does not pass for a zero limb.
std::vector<word> with_room(std::vector<word> v, int limbs) {
  v.resize(std::max<size_t>(v.size(), limbs + 1), static_cast<word>(0x5A5A));
  return v;
}

TEST(Magnitude, AddAndSubtractEdgeCases) {
  const Case adds[] = {
      {"carry adds a limb", make({2, 0xFFFF}), make({2, 1}), make({4, 0, 1})},
      {"zero plus zero", make({2, 0}), make({2, 0}), make({2, 0})},
      {"carry through both upper limbs", make({6, 0xFFFF, 0xFFFF, 0xFFFF}), make({2, 1}),
       make({8, 0, 0, 0, 1})},
      {"short operand first", make({2, 1}), make({6, 0xFFFF, 0xFFFF, 0xFFFF}),
       make({8, 0, 0, 0, 1})},
  };
  for (const Case& c : adds) {
    // Room for five limbs is more than the longest sum here needs: three limbs of 0xFFFF plus 1
    // make four.
    std::vector<word> z = with_room({}, 5);
    arith::UADD(c.x.data(), c.y.data(), z.data());
    EXPECT_EQ(words(z.data()), words(c.want.data())) << c.name;
  }
  const Case subs[] = {
      {"zero top limb removed", make({4, 0, 1}), make({2, 1}), make({2, 0xFFFF})},
      {"equal operands give zero", make({6, 7, 8, 9}), make({6, 7, 8, 9}), make({2, 0})},
      {"minus zero", make({4, 3, 5}), make({2, 0}), make({4, 3, 5})},
  };
  for (const Case& c : subs) {
    // The results here are shorter than or as long as x, so the filler also shows whether the
    // length word was brought down when top limbs cancelled.
    std::vector<word> z = with_room({}, 4);
    arith::USUB(c.x.data(), c.y.data(), z.data());
    EXPECT_EQ(words(z.data()), words(c.want.data())) << c.name;
  }
}

TEST(Magnitude, CompareEdgeCases) {
  // 0x10000 against 0xFFFF: the longer number is larger although its lowest limb is 0.
  EXPECT_EQ(arith::UCMP(make({4, 0, 1}).data(), make({2, 0xFFFF}).data()), 1) << "length decides";
  EXPECT_EQ(arith::UCMP(make({2, 0xFFFF}).data(), make({4, 0, 1}).data()), -1) << "length decides";
  // The lower limbs point the other way, 7 against 9, so a comparison that started at the bottom
  // limb would get this wrong.
  EXPECT_EQ(arith::UCMP(make({4, 7, 2}).data(), make({4, 9, 1}).data()), 1) << "top limb decides";
  EXPECT_EQ(arith::UCMP(make({4, 9, 1}).data(), make({4, 7, 2}).data()), -1) << "top limb decides";
  // Limbs are unsigned: 0x8000 is larger than 0x7FFF.
  EXPECT_EQ(arith::UCMP(make({2, 0x8000}).data(), make({2, 0x7FFF}).data()), 1);
  EXPECT_EQ(arith::UCMP(arith::zero, arith::zero), 0);
  EXPECT_EQ(arith::UCMP(arith::ten, arith::five), 1);
}

TEST(Magnitude, ConstantsAreOneLimbEach) {
  const word* constants[] = {arith::zero, arith::one, arith::two, arith::five, arith::ten};
  const int values[] = {0, 1, 2, 5, 10};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(words(constants[i]), words(make({2, static_cast<unsigned>(values[i])}).data()));
  // Entry k is 2 to the k, up to 0x8000 for k = 15, the highest bit of a limb.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(arith::powers_of_two[k], 1u << k);
}

TEST(Magnitude, HalvingIsUnsigned) {
  // A signed halving would keep the top bit and turn 0x8004 into 0xC002. Odd values round down, so
  // 1 gives 0.
  const std::pair<uint, uint> cases[] = {{0x8004, 0x4002}, {0xFFFF, 0x7FFF}, {1, 0}, {0, 0}, {98, 49}};
  for (auto [v, want] : cases) EXPECT_EQ(arith::DIV2(v), want) << v;
}

}  // namespace
