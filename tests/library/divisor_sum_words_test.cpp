// Divisor sums whose geometric sums and products cross 64-bit word
// boundaries: a sum that carries into a new word, factors of exactly one
// word and of just over one, and products that grow word by word.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "arith.h"
#include "support/factorisation.h"
#include "support/numbers.h"

namespace {

using testsupport::Exact;
using testsupport::from_mpz;
using testsupport::normal;
using testsupport::to_mpz;

using List = testsupport::Factorisation;
using testsupport::product_of;
using testsupport::sigma_of;

TEST(DivisorSumWords, SumsAndProductsAcrossWordBoundaries) {
  const mpz_class w = mpz_class(1) << 64;
  // Entries need not be prime: the sum is taken of whatever the list holds.
  const List cases[] = {
      {{w - 1, 1}},                         // 1 + (2^64 - 1) carries into a new word
      {{w - 1, 3}},                         // every step of the sum carries
      {{w - 59, 2}, {3, 1}},                // the largest prime of one word
      {{w + 13, 2}, {w - 1, 1}},            // just over one word, squared
      {{mpz_class(1) << 63, 5}, {7, 0}},    // a power of two, and an exponent of 0
      {{65521, 1}, {65519, 1}, {65497, 1}, {65479, 1}, {65449, 1}, {65447, 1}},
      {{(mpz_class(1) << 190) + 1, 1}, {(mpz_class(1) << 200) - 1, 2}},  // multiword times multiword
  };
  for (const List& list : cases) {
    const mpz_class n0 = product_of(list);
    std::vector<arith::big> p(list.size());
    std::vector<int> alfa(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      from_mpz(list[i].prime, p[i]);
      alfa[i] = list[i].exponent;
    }
    const int count = static_cast<int>(list.size());
    const Exact n = Exact::of(n0);
    Exact s(arith::kBigWords);
    arith::sumdiv(n, p.data(), alfa.data(), &count, s);
    EXPECT_EQ(to_mpz(s), sigma_of(list) - n0) << "n = " << n0;
    EXPECT_TRUE(normal(s)) << "n = " << n0;
  }
}

TEST(DivisorSumWords, EmptyListOfZeroGivesOne) {
  // The product of no sums is 1, which exceeds 0.
  const Exact n = Exact::of(0);
  Exact s(arith::kBigWords);
  const int count = 0;
  arith::big p[1];
  int alfa[1] = {0};
  arith::sumdiv(n, p, alfa, &count, s);
  EXPECT_EQ(to_mpz(s), 1);
  EXPECT_TRUE(normal(s));
}

}  // namespace
