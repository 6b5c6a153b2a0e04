// The factor list built without square roots, from a known quotient, and
// for the small primes all at once, against the plain reduce they stand for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arith.h"
#include "support/small_primes.h"
#include "support/numbers.h"

namespace {

using arith::big;
using arith::word;
using testsupport::Exact;
using testsupport::from_mpz;
using testsupport::normal;
using testsupport::Random;
using testsupport::to_mpz;
using testsupport::words;

using testsupport::divisors_by_gmp;
using testsupport::fill_small_primes;
using testsupport::kBigEnd;
using testsupport::pow;
using testsupport::small_primes;

// Room for every prime below 256 and one entry more.
struct List {
  big p[arith::kSmallPrimeCount + 1];
  int alfa[arith::kSmallPrimeCount + 1];
  int q = 0;
};

// reduce_without_root (from n, and from n / f when f divides n) against
// reduce: the same entry, the same n and f.
void expect_like_reduce(const mpz_class& f0, const mpz_class& n0) {
  const std::string ctx = "f = " + f0.get_str() + ", n = " + n0.get_str();
  List plain;
  Exact f(arith::kBigWords), n(arith::kBigWords), sr(arith::kBigWords);
  from_mpz(f0, f);
  from_mpz(n0, n);
  arith::reduce(f, n, sr, plain.p, plain.alfa, &plain.q);
  mpz_class rest = n0;
  int e = 0;
  while (f0 >= 2 && rest > 1 && mpz_divisible_p(rest.get_mpz_t(), f0.get_mpz_t()) != 0) {
    rest /= f0;
    ++e;
  }
  ASSERT_EQ(plain.alfa[0], e) << ctx;
  ASSERT_EQ(to_mpz(n), rest) << ctx;

  const bool divides = e > 0;
  for (const bool known_quotient : {false, true}) {
    if (known_quotient && !divides) continue;
    List lean;
    Exact fl(arith::kBigWords), nl(arith::kBigWords);
    from_mpz(f0, fl);
    from_mpz(n0, nl);
    const Exact quotient = Exact::of(divides ? mpz_class(n0 / f0) : mpz_class(0));
    arith::reduce_without_root(fl, nl, lean.p, lean.alfa, &lean.q, known_quotient ? quotient.get() : nullptr);
    EXPECT_EQ(lean.q, 1) << ctx;
    EXPECT_EQ(lean.alfa[0], plain.alfa[0]) << ctx;
    EXPECT_EQ(to_mpz(lean.p[0]), f0) << ctx;
    EXPECT_EQ(to_mpz(nl), to_mpz(n)) << ctx;
    EXPECT_TRUE(normal(nl)) << ctx << ": " << words(nl);
    EXPECT_EQ(to_mpz(fl), to_mpz(f)) << ctx;
  }
}

TEST(ReduceWithoutRoot, ExponentsUpToTheLargestThatFits) {
  Random rnd;
  std::vector<mpz_class> factors = {2, 3, 5, 251, 257, 65521, 65537, (mpz_class(1) << 61) - 1};
  for (int limbs : {4, 5, 8, 9, 20, 24}) {
    mpz_class p = rnd.number(limbs);
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    if (p < kBigEnd) factors.push_back(p);
  }
  factors.push_back(12);  // not prime: an even factor of one word divides too
  for (const mpz_class& p : factors) {
    // Every exponent to the largest whose power fits a `big`, with a
    // cofactor that p does not divide and with none.
    for (unsigned long e = 0; pow(p, e) < kBigEnd; e += (e < 40 ? 1 : 37)) {
      const mpz_class power = pow(p, e);
      expect_like_reduce(p, power);
      mpz_class other = rnd.number(1 + static_cast<int>(rnd.below(4)));
      while (mpz_divisible_p(other.get_mpz_t(), p.get_mpz_t()) != 0) ++other;
      if (power * other < kBigEnd) expect_like_reduce(p, power * other);
    }
    unsigned long top = 0;
    while (pow(p, top + 1) < kBigEnd) ++top;
    expect_like_reduce(p, pow(p, top));
  }
  // The number as its own factor, and the cases without a division.
  for (const mpz_class& v : {mpz_class(2), mpz_class(1009), mpz_class(kBigEnd - 1), factors.back()}) {
    List list;
    Exact n = Exact::of(v, 2);
    arith::reduce_without_root(n, n, list.p, list.alfa, &list.q);
    EXPECT_EQ(list.alfa[0], 1) << v;
    EXPECT_EQ(to_mpz(list.p[0]), v);
    EXPECT_EQ(to_mpz(n), 1) << v;
  }
  expect_like_reduce(7, 40);
  expect_like_reduce(3, 1);
  expect_like_reduce(1, 12);
  expect_like_reduce(0, 12);
  expect_like_reduce(3, 0);
  expect_like_reduce(kBigEnd - 1, 5);
}

TEST(ReduceSmallPrimes, LikeOneReduceAfterAnother) {
  fill_small_primes();
  Random rnd;
  const std::vector<unsigned> primes = small_primes();
  for (int k = 0; k < 400; ++k) {
    mpz_class v = k == 0 ? mpz_class(0) : k == 1 ? mpz_class(1) : rnd.number(1 + static_cast<int>(rnd.below(8)));
    for (unsigned p : primes)
      while (rnd.below(3) == 0 && v * p < kBigEnd) v *= p;
    // The primes that divide, and now and then one that does not.
    std::uint64_t divisors = divisors_by_gmp(v) | (rnd.below(4) == 0 ? std::uint64_t{1} << rnd.below(54) : 0);
    if (k == 2) divisors = 0;

    List one_by_one;
    Exact n1 = Exact::of(v);
    for (std::size_t i = 0; i < primes.size(); ++i) {
      if ((divisors >> i & 1) == 0) continue;
      Exact f = Exact::of(primes[i]);
      arith::reduce_without_root(f, n1, one_by_one.p, one_by_one.alfa, &one_by_one.q);
    }
    List together;
    together.q = 1;  // after an entry already there
    Exact n2 = Exact::of(v);
    arith::reduce_small_primes(divisors, n2, together.p + 0, together.alfa + 0, &together.q);
    const std::string ctx = v.get_str() + " with divisors " + std::to_string(divisors);
    ASSERT_EQ(together.q, one_by_one.q + 1) << ctx;
    for (int i = 0; i < one_by_one.q; ++i) {
      EXPECT_EQ(to_mpz(together.p[i + 1]), to_mpz(one_by_one.p[i])) << ctx;
      EXPECT_EQ(together.alfa[i + 1], one_by_one.alfa[i]) << ctx;
    }
    EXPECT_EQ(to_mpz(n2), to_mpz(n1)) << ctx;
    EXPECT_TRUE(normal(n2)) << ctx;
  }
}

}  // namespace
