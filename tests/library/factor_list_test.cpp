// Factor lists: reduce, the divisor sum against sigma from GMP, the printed
// product, and the end of the program when the sum is too small.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arith.h"
#include "support/factorisation.h"
#include "support/numbers.h"
#include "support/process.h"

namespace {

using arith::big;
using arith::word;
using testsupport::Exact;
using testsupport::from_mpz;
using testsupport::normal;
using testsupport::to_mpz;
using testsupport::words;

// Tables of exactly `count` entries on the heap, so that the sanitizer build
// sees any entry used beyond them.
struct FactorList {
  explicit FactorList(int count) : p(new big[count]), alfa(new int[count]) {}
  std::unique_ptr<big[]> p;
  std::unique_ptr<int[]> alfa;
  int q = 0;
};

using Factorisation = testsupport::Factorisation;  // distinct primes
using testsupport::product_of;
using testsupport::sigma_of;

// A number below 2^bits with a known factorisation: mostly small primes, some
// to higher powers, now and then a prime of many limbs.
Factorisation random_factorisation(testsupport::Random& rnd, unsigned bits) {
  Factorisation fs;
  mpz_class n = 1;
  for (int misses = 0; misses < 8;) {
    const bool large = rnd.below(6) == 0;
    const int limbs = large ? 1 + static_cast<int>(rnd.below(bits / 32)) : 1;
    mpz_class p = rnd.number(limbs) >> (large ? 0 : static_cast<unsigned>(rnd.below(15)));
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    const int e = 1 + static_cast<int>(rnd.below(p < 100 ? 8 : 3));
    mpz_class pe;
    mpz_pow_ui(pe.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e));
    const bool seen = std::any_of(fs.begin(), fs.end(), [&](const auto& f) { return f.prime == p; });
    if (seen || mpz_sizeinbase(mpz_class(n * pe).get_mpz_t(), 2) > bits) {
      ++misses;
      continue;
    }
    fs.emplace_back(p, e);
    n *= pe;
  }
  return fs;
}

TEST(FactorList, ReduceBuildsTheListAndSumdivMatchesSigma) {
  testsupport::Random rnd;
  for (int i = 0; i < 300; ++i) {
    const Factorisation fs = random_factorisation(rnd, i % 3 == 0 ? 780 : 100);
    const mpz_class n0 = product_of(fs);
    FactorList list(static_cast<int>(fs.size()) + 1);
    Exact n(arith::kBigWords), sr(arith::kBigWords), f(arith::kBigWords);
    from_mpz(n0, n);
    from_mpz(1000, sr);
    mpz_class rest = n0;

    // A prime that does not divide n is listed with exponent 0 and leaves sr.
    mpz_class stranger = fs.back().prime + 1;
    mpz_nextprime(stranger.get_mpz_t(), stranger.get_mpz_t());
    while (mpz_divisible_p(n0.get_mpz_t(), stranger.get_mpz_t()))
      mpz_nextprime(stranger.get_mpz_t(), stranger.get_mpz_t());
    from_mpz(stranger, f);
    arith::reduce(f, n, sr, list.p.get(), list.alfa.get(), &list.q);
    ASSERT_EQ(list.q, 1);
    EXPECT_EQ(list.alfa[0], 0);
    EXPECT_EQ(to_mpz(n), n0);
    EXPECT_EQ(to_mpz(sr), 1000);

    for (std::size_t k = 0; k < fs.size(); ++k) {
      const auto& [p, e] = fs[k];
      const bool last = k + 1 == fs.size();
      // The last prime power is divided out as callers do with what is left:
      // passed as both factor and number when it is a prime.
      word* fp = f;
      if (last && e == 1) {
        fp = n;
      } else {
        from_mpz(p, f);
      }
      arith::reduce(fp, n, sr, list.p.get(), list.alfa.get(), &list.q);
      mpz_class pe;
      mpz_pow_ui(pe.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e));
      rest /= pe;
      const std::string ctx = "n = " + n0.get_str() + ", factor " + p.get_str();
      ASSERT_EQ(list.q, static_cast<int>(k) + 2) << ctx;
      EXPECT_EQ(to_mpz(list.p[k + 1]), p) << ctx;
      EXPECT_EQ(list.alfa[k + 1], e) << ctx;
      EXPECT_EQ(to_mpz(n), rest) << ctx;
      EXPECT_EQ(to_mpz(sr), sqrt(rest)) << ctx;
      EXPECT_EQ(to_mpz(fp), rest == 1 ? mpz_class(1) : p) << ctx;
    }

    const Exact n_in = Exact::of(n0);
    Exact s(arith::kBigWords);
    arith::sumdiv(n_in, list.p.get(), list.alfa.get(), &list.q, s);
    const mpz_class expect = sigma_of(fs) - n0;
    EXPECT_EQ(to_mpz(s), expect) << "n = " << n0;
    EXPECT_TRUE(normal(s));
    // The audit replaces the term by the next one in place.
    from_mpz(n0, n);
    arith::sumdiv(n, list.p.get(), list.alfa.get(), &list.q, n);
    EXPECT_EQ(to_mpz(n), expect) << "n = " << n0 << ", s = n";
  }
}

TEST(FactorList, SumdivOfTermsWithLargeDivisorSums) {
  // Many small primes: sigma(n) - n several times n, a term below 2^780
  // whose successor needs all 49 limbs.
  Factorisation fs;
  mpz_class p = 2;
  int e = 9;
  while (true) {
    Factorisation next = fs;
    next.emplace_back(p, std::max(e, 1));
    if (mpz_sizeinbase(product_of(next).get_mpz_t(), 2) > 780) break;
    fs = next;
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    --e;
  }
  const mpz_class n0 = product_of(fs);
  FactorList list(static_cast<int>(fs.size()));
  for (const auto& [q, a] : fs) {
    from_mpz(q, list.p[list.q]);
    list.alfa[list.q++] = a;
  }
  const Exact n = Exact::of(n0);
  Exact s(arith::kBigWords);
  arith::sumdiv(n, list.p.get(), list.alfa.get(), &list.q, s);
  EXPECT_EQ(to_mpz(s), sigma_of(fs) - n0);
  EXPECT_GT(sigma_of(fs) - n0, 4 * n0) << "the fixture should have a large divisor sum";
}

TEST(FactorList, ReduceCases) {
  struct Case { unsigned f, n; int alfa; unsigned n_after, sr_after, f_after; };
  const unsigned kUntouched = 999;
  const Case cases[] = {
      {3, 360, 2, 40, 6, 3},
      {5, 5, 1, 1, 1, 1},
      {7, 40, 0, 40, kUntouched, 7},
      // Outside what a factor list means: recorded with exponent 0 instead of
      // dividing for ever or by zero.
      {1, 12, 0, 12, kUntouched, 1},
      {0, 12, 0, 12, kUntouched, 0},
      {3, 0, 0, 0, kUntouched, 3},
  };
  for (const auto& c : cases) {
    FactorList list(1);
    Exact f(arith::kBigWords), n(arith::kBigWords), sr(arith::kBigWords);
    from_mpz(c.f, f);
    from_mpz(c.n, n);
    from_mpz(kUntouched, sr);
    arith::reduce(f, n, sr, list.p.get(), list.alfa.get(), &list.q);
    const std::string ctx = "f = " + std::to_string(c.f) + ", n = " + std::to_string(c.n);
    EXPECT_EQ(list.q, 1) << ctx;
    EXPECT_EQ(to_mpz(list.p[0]), c.f) << ctx;
    EXPECT_EQ(list.alfa[0], c.alfa) << ctx;
    EXPECT_EQ(to_mpz(n), c.n_after) << ctx;
    EXPECT_EQ(to_mpz(sr), c.sr_after) << ctx;
    EXPECT_EQ(to_mpz(f), c.f_after) << ctx;
  }
}

// Fills a list from (factor, exponent) pairs.
void fill(FactorList& list, const std::vector<std::pair<unsigned, int>>& entries) {
  for (const auto& [f, a] : entries) {
    from_mpz(f, list.p[list.q]);
    list.alfa[list.q++] = a;
  }
}

TEST(FactorList, PrintFactors) {
  struct Case { std::vector<std::pair<unsigned, int>> entries; const char* text; };
  const Case cases[] = {{{{2, 3}, {3, 1}, {7, 1}}, "2^3 * 3 * 7"},
                        {{{2, 3}, {5, 0}}, "2^3 * 5"},
                        {{{65537, 2}}, "65537^2"},
                        {{}, ""}};
  for (const auto& c : cases) {
    const auto r = testsupport::run_in_child([&] {
      FactorList list(static_cast<int>(c.entries.size()) + 1);
      fill(list, c.entries);
      arith::printFactors(list.p.get(), list.alfa.get(), list.q);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.text);
  }
}

TEST(FactorList, SumNotAboveTheNumberEndsTheProgramWithStatus1) {
  struct Case { unsigned n; std::vector<std::pair<unsigned, int>> entries; };
  const Case cases[] = {{1, {}}, {12, {{2, 2}}}, {12, {}}};
  for (const auto& c : cases) {
    const auto r = testsupport::run_in_child([&] {
      std::fputs("term ", stdout);  // still buffered when the program ends
      FactorList list(static_cast<int>(c.entries.size()) + 1);
      fill(list, c.entries);
      const Exact n = Exact::of(c.n);
      Exact s(arith::kBigWords);
      arith::sumdiv(n, list.p.get(), list.alfa.get(), &list.q, s);
      std::fputs("returned\n", stdout);
    });
    EXPECT_FALSE(r.signaled) << c.n;
    EXPECT_EQ(r.status, 1) << c.n;
    EXPECT_EQ(r.out, "term Error in sumdiv\n") << c.n;
  }
}

}  // namespace
