// Pre-factoring: the table pass and its square-root bound, the prime left
// over, the probable-prime test, Pollard rho, and the last-resort pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "arith.h"
#include "support/sources.h"
#include "host/random_source.h"
#include "support/numbers.h"

namespace {

using testsupport::capture_stdout;
using testsupport::Factorisation;
using testsupport::lines_only;
using testsupport::show;
using testsupport::Exact;
using testsupport::to_mpz;

class PreFactor : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::fill_prime_table(); }

  struct Result {
    Factorisation entries;
    std::string out;
  };

  // Factors n from a list that holds leftovers, which must be discarded.
  Result factor(const mpz_class& n) {
    static arith::big p[160];
    static int alfa[160];
    int q = 5;
    Exact nn = Exact::of(n);
    arith::big unfactored;
    Result r;
    r.out = capture_stdout([&] { arith::preFactor(nn, p, alfa, &q, unfactored); });
    EXPECT_EQ(to_mpz(nn), n) << "nn is unchanged";
    EXPECT_EQ(to_mpz(unfactored), 1);
    EXPECT_TRUE(testsupport::normal(unfactored));
    r.entries = testsupport::entries_of(p, alfa, 0, q);
    return r;
  }

  testsupport::ScriptedKeys keys_;
};

TEST_F(PreFactor, EdgesOfTheTablePass) {
  struct Case {
    mpz_class n;
    Factorisation entries;
  } cases[] = {
      {1, {}},
      {2, {{2, 1}}},
      {12, {{2, 2}, {3, 1}}},
      {29, {{29, 1}}},        // 5 = floor(sqrt(29)) is tried, then 7 ends the pass
      {10403, {{101, 1}, {103, 1}}},
      {65537, {{65537, 1}}},  // the pass stops after 257
      {mpz_class(4293001441), {{65521, 2}}},
      {mpz_class(2) * 3 * 3 * 251 * 257 * 257 * 257 * 65521, {{2, 1}, {3, 2}, {251, 1}, {257, 3}, {65521, 1}}},
  };
  for (const Case& c : cases) {
    // The table decides all of these: no probable-prime test, so no draw.
    testsupport::ScriptedRandom draws({0});
    Result r = factor(c.n);
    EXPECT_EQ(r.entries, c.entries) << c.n.get_str() << ":" << show(r.entries);
    EXPECT_EQ(r.out, "") << c.n.get_str();
    EXPECT_EQ(testsupport::ScriptedRandom::calls(), 0) << c.n.get_str();
  }
}

TEST_F(PreFactor, CompositeWithoutSmallFactorsGoesToPollardRho) {
  Result r = factor(mpz_class(65537) * 65539);
  std::sort(r.entries.begin(), r.entries.end());
  EXPECT_EQ(r.entries, (Factorisation{{65537, 1}, {65539, 1}})) << show(r.entries);
  EXPECT_EQ(lines_only(r.out), "") << "only rho's progress, blanked at its end";
  EXPECT_EQ(r.out.substr(0, 12), "PollardRho: ");
}

TEST_F(PreFactor, LargePrimeCofactorIsRecordedAfterTheProbablePrimeTest) {
  const mpz_class big_prime("1000000000000000000000000000057");
  Result r = factor(mpz_class(4) * 7 * big_prime);
  EXPECT_EQ(r.entries, (Factorisation{{2, 2}, {7, 1}, {big_prime, 1}})) << show(r.entries);
  EXPECT_EQ(r.out, "");
}

TEST_F(PreFactor, WhatRhoGivesUpGoesToTheSecondPass) {
  // Rho gives up on 65537^2; the second pass finds 65537 at its eighth odd
  // candidate.
  Result r = factor(mpz_class(3) * 65537 * 65537);
  EXPECT_EQ(r.entries, (Factorisation{{3, 1}, {65537, 2}})) << show(r.entries);
  EXPECT_EQ(lines_only(r.out), "trial: 4295098369\n");
}

TEST_F(PreFactor, FactorsProductsOfSmallAndMediumPrimesCompletely) {
  testsupport::Random rng;
  for (int round = 0; round < 16; ++round) {
    mpz_class n = 1;
    for (int i = 0; i < 3; ++i) n *= mpz_class(arith::pt[rng.below(arith::kPrimeCount)]);
    if (round % 4 == 0) n *= n;  // small primes with exponents
    // Distinct, or rho would give up on a square and the last-resort pass
    // would run far beyond any test's patience.
    std::vector<mpz_class> medium;
    while (static_cast<int>(medium.size()) < 2 + round % 2) {
      mpz_class prime = testsupport::random_prime(rng, 17 + static_cast<int>(rng.below(24)));
      if (std::find(medium.begin(), medium.end(), prime) == medium.end()) medium.push_back(prime);
    }
    for (const mpz_class& prime : medium) n *= prime;
    Result r = factor(n);
    mpz_class product = 1;
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
      const auto& [f, a] = r.entries[i];
      EXPECT_NE(mpz_probab_prime_p(f.get_mpz_t(), 40), 0) << f.get_str();
      EXPECT_GE(a, 1);
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(r.entries[j].prime, f) << "one entry per prime";
      mpz_class power;
      mpz_pow_ui(power.get_mpz_t(), f.get_mpz_t(), static_cast<unsigned long>(a));
      product *= power;
    }
    EXPECT_EQ(product, n) << show(r.entries);
  }
}

}  // namespace
