// The elliptic-curve method and the complete factoring driver: the stage
// bounds checked against curves whose group order is counted here, products
// of known primes, random numbers against GMP, and the budget and the stop
// check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "arith.h"
#include "support/sources.h"
#include "support/numbers.h"

namespace {

using factoring_test::capture_stdout;
using factoring_test::Entries;
using factoring_test::show;
using testsupport::Exact;
using testsupport::from_mpz;
using testsupport::to_mpz;

// --- One curve, against the group order of its reduction modulo a small p --

using u64 = std::uint64_t;

// p is below 2^32, so a product of two residues fits a word.
u64 mulmod(u64 a, u64 b, u64 p) { return a * b % p; }
u64 powmod(u64 a, u64 e, u64 p) {
  u64 r = 1;
  for (; e != 0; e >>= 1, a = mulmod(a, a, p)) {
    if ((e & 1) != 0) r = mulmod(r, a, p);
  }
  return r;
}
u64 inverse(u64 a, u64 p) { return powmod(a, p - 2, p); }
int legendre(u64 a, u64 p) {
  if (a % p == 0) return 0;
  return powmod(a, (p - 1) / 2, p) == 1 ? 1 : -1;
}

// The order of the group of Suyama's curve for sigma modulo the prime p, on
// which the starting point lies: B y^2 = x^3 + A x^2 + x with B chosen so
// that it holds the point of x = u^3 / v^3 and y = 1. 0 if the curve or
// point degenerates modulo p.
u64 group_order(u64 sigma, u64 p) {
  const u64 u = (mulmod(sigma, sigma, p) + p - 5) % p;
  const u64 v = 4 * sigma % p;
  const u64 u3 = mulmod(mulmod(u, u, p), u, p);
  const u64 vmu = (v + p - u) % p;
  const u64 num = mulmod(mulmod(mulmod(vmu, vmu, p), vmu, p), (3 * u + v) % p, p);
  const u64 den = mulmod(4 * u3 % p, v, p);
  if (den == 0 || u == 0) return 0;
  const u64 a = (mulmod(num, inverse(den, p), p) + p - 2) % p;
  const u64 x0 = mulmod(u3, inverse(mulmod(mulmod(v, v, p), v, p), p), p);
  auto f = [&](u64 x) { return (mulmod(mulmod(x, x, p), x, p) + mulmod(a, mulmod(x, x, p), p) + x) % p; };
  const int chi_b = legendre(f(x0), p);
  if (chi_b == 0 || (a * a + p - 4) % p == 0) return 0;
  long sum = 0;
  for (u64 x = 0; x < p; ++x) sum += legendre(f(x), p);
  return static_cast<u64>(static_cast<long>(p) + 1 + chi_b * sum);
}

// The largest prime power and the largest prime of m.
struct Smoothness {
  u64 top_power = 1;
  u64 top_prime = 1;
};
Smoothness smoothness(u64 m) {
  Smoothness s;
  for (u64 d = 2; d * d <= m; ++d) {
    u64 power = 1;
    while (m % d == 0) {
      m /= d;
      power *= d;
    }
    if (power > 1) {
      s.top_power = std::max(s.top_power, power);
      s.top_prime = d;
    }
  }
  if (m > 1) {
    s.top_power = std::max(s.top_power, m);
    s.top_prime = std::max(s.top_prime, m);
  }
  return s;
}

class OneCurve : public ::testing::Test {
 protected:
  static constexpr u64 kP = 100003;
  static constexpr long kB1 = 1200;
  const mpz_class q_{"1000000000000000000000007"};  // prime, 25 digits

  // The curve's result on p q, and the divisor it found.
  int run(u64 sigma, long b1, long b2, mpz_class& f) const {
    arith::big n;
    from_mpz(mpz_class(static_cast<unsigned long>(kP)) * q_, n);
    arith::big g;
    const int found = arith::ecm_curve(n, sigma, b1, b2, g);
    f = to_mpz(g);
    return found;
  }

  // The first sigmas from 6 on whose group order modulo kP satisfies want.
  template <class Want>
  static std::vector<std::pair<u64, Smoothness>> sigmas(int count, Want want) {
    std::vector<std::pair<u64, Smoothness>> found;
    for (u64 sigma = 6; static_cast<int>(found.size()) < count && sigma < 2000; ++sigma) {
      const u64 order = group_order(sigma, kP);
      if (order == 0) continue;
      EXPECT_EQ(order % 12, 0u) << "sigma " << sigma;
      const Smoothness s = smoothness(order);
      if (want(order, s)) found.emplace_back(sigma, s);
    }
    EXPECT_EQ(static_cast<int>(found.size()), count);
    return found;
  }
};

TEST_F(OneCurve, StageOneFindsThePrimeWhoseGroupOrderIsSmooth) {
  for (const auto& [sigma, s] : sigmas(3, [](u64, const Smoothness& s) { return s.top_power <= kB1; })) {
    mpz_class f;
    EXPECT_EQ(run(sigma, kB1, kB1, f), 1) << "sigma " << sigma;
    EXPECT_EQ(f, kP) << "sigma " << sigma;
  }
}

TEST_F(OneCurve, StageTwoFindsTheOneLargerPrimeUpToB2Exactly) {
  // One prime above b1, once, and everything else within b1.
  auto one_large = [](u64 order, const Smoothness& s) {
    return s.top_prime > kB1 && (order / s.top_prime) % s.top_prime != 0 &&
           smoothness(order / s.top_prime).top_power <= kB1;
  };
  for (const auto& [sigma, s] : sigmas(3, one_large)) {
    const long prime = static_cast<long>(s.top_prime);
    mpz_class f;
    EXPECT_EQ(run(sigma, kB1, kB1, f), 0) << "sigma " << sigma << ": stage 1 alone";
    EXPECT_EQ(f, 1);
    EXPECT_EQ(run(sigma, kB1, prime - 1, f), 0) << "sigma " << sigma << ": b2 just below " << prime;
    EXPECT_EQ(run(sigma, kB1, prime, f), 1) << "sigma " << sigma << ": b2 = " << prime;
    EXPECT_EQ(f, kP);
    EXPECT_EQ(run(sigma, kB1, 100 * kB1, f), 1) << "sigma " << sigma;
    EXPECT_EQ(f, kP);
  }
}

TEST_F(OneCurve, StopCheckEndsTheCurve) {
  int asked = 0;
  arith::StopCheck stop{[](void* c) { return ++*static_cast<int*>(c) >= 1; }, &asked};
  mpz_class q2 = 2 * q_;
  mpz_nextprime(q2.get_mpz_t(), q2.get_mpz_t());
  arith::big n;
  from_mpz(q_ * q2, n);
  arith::big f;
  EXPECT_EQ(arith::ecm_curve(n, 12345, 1000000, 100000000, f, stop), -1);
  EXPECT_EQ(to_mpz(f), 1);
  EXPECT_EQ(asked, 1);
}

// --- The complete factoring driver -----------------------------------------

mpz_class prime_from(const char* start) {
  mpz_class p(start);
  mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
  return p;
}

struct Outcome {
  arith::FactorEnd end;
  Entries entries;  // appended by the call
  mpz_class nn;     // nn on return
  std::string out;
  std::vector<arith::FactorProgress> progress;
};

// Factors n with a list that holds two entries already, which must stay.
Outcome factor(const mpz_class& n, arith::FactorWatch watch = {}) {
  static arith::big p[100];
  static int alfa[100];
  from_mpz(17, p[0]);
  from_mpz(19, p[1]);
  alfa[0] = alfa[1] = 9;
  int q = 2;
  Outcome r;
  watch.context = &r.progress;
  watch.progress = [](void* c, const arith::FactorProgress& now) {
    static_cast<std::vector<arith::FactorProgress>*>(c)->push_back(now);
  };
  Exact nn = Exact::of(n, 50 - testsupport::limbs_of(n) - 1);
  r.out = capture_stdout([&] { r.end = arith::factor_completely(nn, watch, p, alfa, &q); });
  EXPECT_EQ(show(factoring_test::entries_of(p, alfa, 0, 2)), " 17^9 19^9") << "entries before *q";
  r.entries = factoring_test::entries_of(p, alfa, 2, q);
  r.nn = to_mpz(nn);
  return r;
}

// Entries in ascending order of the factor, as a text to compare.
std::string sorted(Entries e) {
  std::sort(e.begin(), e.end());
  return show(e);
}

TEST(FactorCompletely, ProductsOfKnownPrimes) {
  const mpz_class p8 = prime_from("12345678");
  const mpz_class p10 = prime_from("3141592653");
  const mpz_class p15 = prime_from("271828182845904");
  const mpz_class p15b = prime_from("100000000000000");
  const mpz_class p18 = prime_from("161803398874989484");
  const mpz_class p20 = prime_from("14142135623730950488");
  const mpz_class p25 = prime_from("1732050807568877293527446");
  struct Case {
    const char* what;
    Entries factors;
  };
  const std::vector<Case> cases = {
      {"one", {}},
      {"a prime of 25 digits", {{p25, 1}}},
      {"small primes, rho's factors and a prime", {{2, 5}, {3, 1}, {997, 2}, {p8, 1}, {p10, 1}, {p20, 1}}},
      {"two primes of 15 digits", {{p15, 1}, {p15b, 1}}},
      {"15 and 18 digits", {{p15, 1}, {p18, 1}}},
      {"a square of 15 digits", {{p15, 2}}},
      {"a cube, and a square times a prime", {{p10, 3}, {p15, 2}, {p15b, 1}}},
      {"three primes of 15 digits and more", {{p15, 1}, {p15b, 1}, {p18, 1}}},
      {"15 and 20 digits", {{p15, 1}, {p20, 1}}},
  };
  for (const Case& c : cases) {
    mpz_class n = 1;
    for (const auto& [f, a] : c.factors) {
      for (int i = 0; i < a; ++i) n *= f;
    }
    const Outcome r = factor(n);
    EXPECT_EQ(r.end, arith::FactorEnd::complete) << c.what;
    EXPECT_EQ(r.nn, 1) << c.what;
    EXPECT_EQ(sorted(r.entries), sorted(c.factors)) << c.what;
    EXPECT_EQ(r.out, "") << c.what << ": nothing on standard output";
  }
}

TEST(FactorCompletely, RandomNumbersAgreeWithGmp) {
  testsupport::Random rng;
  for (int k = 0; k < 24; ++k) {
    // 60 to 120 bits: 18 to 36 digits.
    const mpz_class n = rng.number(4 + k % 5) >> static_cast<int>(rng.below(20));
    const Outcome r = factor(n);
    ASSERT_EQ(r.end, arith::FactorEnd::complete) << n;
    mpz_class rest = n;
    for (const auto& [f, a] : r.entries) {
      EXPECT_NE(mpz_probab_prime_p(f.get_mpz_t(), 30), 0) << n << ": " << f << " is not prime";
      const int e = static_cast<int>(mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), f.get_mpz_t()));
      EXPECT_EQ(a, e) << n << ": exponent of " << f;
    }
    EXPECT_EQ(rest, 1) << n << " =" << show(r.entries);
  }
}

TEST(FactorCompletely, BudgetStopAndProgress) {
  const mpz_class p25 = prime_from("1732050807568877293527446");
  const mpz_class p25b = prime_from("2236067977499789696409173");
  const mpz_class n = 3 * p25 * p25b;

  arith::FactorWatch watch;
  watch.seconds = 0.2;
  const Outcome spent = factor(n, watch);
  EXPECT_EQ(spent.end, arith::FactorEnd::out_of_time);
  EXPECT_EQ(show(spent.entries), " 3^1");
  EXPECT_EQ(spent.nn, p25 * p25b) << "what is left stays in nn";
  ASSERT_GE(spent.progress.size(), 3u);
  EXPECT_STREQ(spent.progress[0].method, "rho");
  EXPECT_EQ(spent.progress[0].digits, static_cast<int>(mpz_class(p25 * p25b).get_str().size()));
  EXPECT_STREQ(spent.progress[1].method, "ecm");
  EXPECT_EQ(spent.progress[1].b1, 2000);
  EXPECT_EQ(spent.progress[1].curve, 1);
  EXPECT_EQ(spent.progress[1].curves, 25);
  EXPECT_EQ(spent.progress[2].curve, 2);

  int polls = 0;
  watch.seconds = 0;
  watch.stop = {[](void* c) { return ++*static_cast<int*>(c) > 5; }, &polls};
  const Outcome stopped = factor(n, watch);
  EXPECT_EQ(stopped.end, arith::FactorEnd::stopped);
  EXPECT_EQ(stopped.nn, p25 * p25b);
}

TEST(FactorCompletely, TheSameSeedRunsTheSameCurves) {
  const mpz_class n = prime_from("14142135623730950488") * prime_from("161803398874989484");
  arith::FactorWatch watch;
  watch.seed = 7;
  const Outcome a = factor(n, watch);
  const Outcome b = factor(n, watch);
  EXPECT_EQ(a.end, arith::FactorEnd::complete);
  ASSERT_EQ(a.progress.size(), b.progress.size());
  EXPECT_EQ(a.progress.back().b1, b.progress.back().b1);
  EXPECT_EQ(a.progress.back().curve, b.progress.back().curve);
}

}  // namespace
