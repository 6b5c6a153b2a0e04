// The quadratic sieve: products of two primes across its sizes, several
// large factors, every multiplier, the factors found independent of the
// thread count, factor_completely's use of it, and its stop and budget.
// Every answer is multiplied back and checked prime against GMP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "arith.h"
#include "sieve/multiplier.h"
#include "sieve/words.h"
#include "support/numbers.h"

namespace {

using testsupport::from_mpz;
using testsupport::to_mpz;

mpz_class prime_of_digits(gmp_randclass& random, int digits) {
  mpz_class low;
  mpz_ui_pow_ui(low.get_mpz_t(), 10, static_cast<unsigned long>(digits - 1));
  mpz_class p = low + random.get_z_range(9 * low);
  mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
  return p;
}

struct Sieved {
  arith::SieveEnd end;
  std::vector<mpz_class> parts;
};

Sieved sieve(const mpz_class& n, int threads = 1, arith::FactorWatch watch = {}) {
  arith::big nb;
  from_mpz(n, nb);
  watch.threads = threads;
  watch.seconds = 0;
  arith::big parts[arith::kSieveParts];
  int count = -1;
  Sieved r;
  r.end = arith::quadratic_sieve(nb, watch, parts, &count);
  for (int i = 0; i < count; ++i) r.parts.push_back(to_mpz(parts[i]));
  return r;
}

// The parts multiply to n, each is proper, and a test that fails says which.
void expect_split(const mpz_class& n, const Sieved& r) {
  ASSERT_EQ(r.end, arith::SieveEnd::split) << n;
  ASSERT_GE(r.parts.size(), 2u) << n;
  mpz_class product = 1;
  for (const mpz_class& p : r.parts) {
    EXPECT_GT(p, 1) << n;
    EXPECT_LT(p, n) << n;
    product *= p;
  }
  EXPECT_EQ(product, n);
}

// The primes of n by factor_completely, each checked prime, sorted.
std::vector<mpz_class> factored(const mpz_class& n, int threads = 1) {
  static arith::big p[100];
  static int alfa[100];
  int q = 0;
  arith::big nb;
  from_mpz(n, nb);
  arith::FactorWatch watch;
  watch.seconds = 0;
  watch.threads = threads;
  EXPECT_EQ(arith::factor_completely(nb, watch, p, alfa, &q), arith::FactorEnd::complete) << n;
  std::vector<mpz_class> primes;
  mpz_class product = 1;
  for (int i = 0; i < q; ++i) {
    const mpz_class f = to_mpz(p[i]);
    EXPECT_NE(mpz_probab_prime_p(f.get_mpz_t(), 30), 0) << f << " of " << n;
    for (int e = 0; e < alfa[i]; ++e) {
      primes.push_back(f);
      product *= f;
    }
  }
  EXPECT_EQ(product, n);
  std::sort(primes.begin(), primes.end());
  return primes;
}

TEST(QuadraticSieve, SplitsProductsOfTwoPrimesIntoThem) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(26);
  for (int digits : {30, 34, 38, 42, 46, 50, 55}) {
    const mpz_class p = prime_of_digits(random, digits / 2);
    const mpz_class q = prime_of_digits(random, digits - digits / 2);
    const Sieved r = sieve(p * q);
    expect_split(p * q, r);
    ASSERT_EQ(r.parts.size(), 2u);
    EXPECT_TRUE((r.parts[0] == p && r.parts[1] == q) || (r.parts[0] == q && r.parts[1] == p)) << p * q;
  }
}

TEST(QuadraticSieve, UnequalFactorsAndSeveralLargeOnes) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(27);
  struct Case {
    const char* what;
    std::vector<int> digits;
  };
  const std::vector<Case> cases = {
      {"20 and 30 digits", {20, 30}},
      {"three of 14 digits", {14, 14, 14}},
      {"four of 12 digits", {12, 12, 12, 12}},
      {"a square times a prime", {15, 15, 18}},
  };
  for (const Case& c : cases) {
    mpz_class n = 1;
    std::vector<mpz_class> primes;
    for (int d : c.digits) {
      // The square's two factors are the same prime.
      primes.push_back(std::string(c.what).find("square") != std::string::npos && primes.size() == 1
                           ? primes[0]
                           : prime_of_digits(random, d));
      n *= primes.back();
    }
    std::sort(primes.begin(), primes.end());
    SCOPED_TRACE(c.what);
    expect_split(n, sieve(n));
    EXPECT_EQ(factored(n), primes);
  }
}

// A product of two primes of 15 and 25 digits for which the
// Knuth-Schroeppel function chooses the multiplier k: kN is made 1 modulo
// 8 (for odd k) and modulo each odd prime up to 43 that does not divide k,
// so that k has the most small primes among its residues, and the second
// prime is walked along that progression until k is chosen.
mpz_class chooses(std::uint32_t k, gmp_randclass& random) {
  const mpz_class p = prime_of_digits(random, 15);
  mpz_class modulus = 8;
  mpz_class residue = 1;  // N mod modulus, by the Chinese remainder theorem
  auto require = [&](unsigned long m, const mpz_class& n_mod_m) {
    // residue + modulus t = n_mod_m (mod m)
    mpz_class inverse;
    const mpz_class mm = m;
    mpz_class mod_m = modulus % mm;
    mpz_invert(inverse.get_mpz_t(), mod_m.get_mpz_t(), mm.get_mpz_t());
    mpz_class t = ((n_mod_m - residue) % mm + mm) % mm * inverse % mm;
    residue += modulus * t;
    modulus *= mm;
  };
  {
    // An odd k: kN = 1 mod 8. An even k, for which 2 counts little: (k/2) N
    // = 3 mod 8, so that k/2 gains nothing there over it.
    mpz_class inverse;
    const mpz_class odd_part = k % 2 == 1 ? k : k / 2;
    const mpz_class eight = 8;
    mpz_invert(inverse.get_mpz_t(), odd_part.get_mpz_t(), eight.get_mpz_t());
    residue = k % 2 == 1 ? inverse : 3 * inverse % 8;
  }
  for (unsigned long l : {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43}) {
    const mpz_class ll = l;
    // N mod l: for l dividing k a non-residue, so that the multipliers
    // without l gain nothing at l either.
    mpz_class target = 2;
    if (k % l != 0) {
      mpz_class kk = k % l;
      mpz_invert(target.get_mpz_t(), kk.get_mpz_t(), ll.get_mpz_t());
    } else {
      while (mpz_legendre(target.get_mpz_t(), ll.get_mpz_t()) != -1) ++target;
    }
    require(l, target);
  }
  // q = residue / p (mod modulus), then along the progression.
  mpz_class p_inverse;
  mpz_invert(p_inverse.get_mpz_t(), p.get_mpz_t(), modulus.get_mpz_t());
  const mpz_class start = residue * p_inverse % modulus;
  mpz_class q = prime_of_digits(random, 25);
  q += ((start - q) % modulus + modulus) % modulus;
  for (int tries = 0; tries < 20000; ++tries, q += modulus) {
    if (mpz_probab_prime_p(q.get_mpz_t(), 25) == 0) continue;
    arith::big nb;
    from_mpz(p * q, nb);
    if (arith::sieve::choose_multiplier(arith::sieve::Words::of(nb)) == k) return p * q;
  }
  return 0;
}

TEST(QuadraticSieve, EveryMultiplierIsChosenForSomeNumberAndWorks) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(28);
  for (std::uint32_t k : arith::sieve::multipliers()) {
    SCOPED_TRACE("multiplier " + std::to_string(k));
    const mpz_class n = chooses(k, random);
    ASSERT_NE(n, 0) << "no number found that chooses it";
    const Sieved r = sieve(n);
    expect_split(n, r);
    for (const mpz_class& f : r.parts) EXPECT_NE(mpz_probab_prime_p(f.get_mpz_t(), 30), 0) << f;
  }
}

TEST(QuadraticSieve, TheFactorsDoNotDependOnTheThreads) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(29);
  mpz_class n = 1;
  for (int d : {13, 13, 14, 15}) n *= prime_of_digits(random, d);
  const std::vector<mpz_class> one = factored(n, 1);
  EXPECT_EQ(one.size(), 4u);
  EXPECT_EQ(factored(n, 4), one);
  const mpz_class pq = prime_of_digits(random, 24) * prime_of_digits(random, 25);
  const Sieved single = sieve(pq, 1);
  const Sieved many = sieve(pq, 6);
  expect_split(pq, single);
  expect_split(pq, many);
  EXPECT_EQ(std::min(single.parts[0], single.parts[1]), std::min(many.parts[0], many.parts[1]));
}

TEST(QuadraticSieve, OutsideItsRangeItDeclines) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(30);
  // 19 digits: below the range; even; and a number with a prime of the
  // factor base in it, which comes back as a part at once.
  const mpz_class small = prime_of_digits(random, 9) * prime_of_digits(random, 10);
  EXPECT_EQ(sieve(small).end, arith::SieveEnd::failed);
  EXPECT_EQ(sieve(2 * prime_of_digits(random, 30)).end, arith::SieveEnd::failed);
  const mpz_class with_small = 1009 * prime_of_digits(random, 20) * prime_of_digits(random, 20);
  const Sieved r = sieve(with_small);
  expect_split(with_small, r);
}

TEST(QuadraticSieve, PowersAndSmallFactorsThroughFactorCompletely) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(31);
  const mpz_class p = prime_of_digits(random, 16);
  const mpz_class q = prime_of_digits(random, 17);
  const mpz_class r = prime_of_digits(random, 22);
  struct Case {
    const char* what;
    mpz_class n;
    std::vector<mpz_class> primes;
  };
  std::vector<Case> cases = {
      {"a square of a product", p * p * q * q, {p, p, q, q}},
      {"a cube", p * p * p, {p, p, p}},
      {"a fifth power of 17 digits", q * q * q * q * q, {q, q, q, q, q}},
      {"small factors left with two large", mpz_class(2 * 2 * 3 * 65537) * 1000003 * q * r, {2, 2, 3, 65537, 1000003, q, r}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::sort(c.primes.begin(), c.primes.end());
    EXPECT_EQ(factored(c.n), c.primes);
  }
}

TEST(QuadraticSieve, AStopRequestOrTheBudgetEndsIt) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(32);
  const mpz_class n = prime_of_digits(random, 35) * prime_of_digits(random, 35);
  int asked = 0;
  arith::FactorWatch watch;
  watch.stop = {[](void* c) { return ++*static_cast<int*>(c) >= 3; }, &asked};
  std::vector<arith::FactorProgress> told;
  watch.context = &told;
  watch.progress = [](void* c, const arith::FactorProgress& now) {
    static_cast<std::vector<arith::FactorProgress>*>(c)->push_back(now);
  };
  Sieved r = sieve(n, 2, watch);
  EXPECT_EQ(r.end, arith::SieveEnd::stopped);
  EXPECT_TRUE(r.parts.empty());
  EXPECT_EQ(asked, 3);
  ASSERT_FALSE(told.empty());
  EXPECT_STREQ(told.front().method, "siqs");
  EXPECT_EQ(told.front().digits, 70);
  EXPECT_GT(told.back().relations_needed, 0);
  EXPECT_LT(told.back().relations, told.back().relations_needed);

  arith::big nb;
  from_mpz(n, nb);
  arith::big parts[arith::kSieveParts];
  int count = -1;
  arith::FactorWatch budget;
  budget.seconds = 0.3;
  EXPECT_EQ(arith::quadratic_sieve(nb, budget, parts, &count), arith::SieveEnd::out_of_time);
  EXPECT_EQ(count, 0);
}

}  // namespace
