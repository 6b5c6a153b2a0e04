// The elliptic-curve method and the complete factoring driver: the stage
// bounds checked against curves whose group order is counted here, products
// of known primes, random numbers against GMP, and the budget and the stop
// check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "arith.h"
#include "kernel/limb64.h"
#include "library/ecm_levels.h"
#include "library/ecm_pairs.h"
#include "support/sources.h"
#include "support/numbers.h"

namespace {

using testsupport::capture_stdout;
using testsupport::Factorisation;
using testsupport::show;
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

// --- Stage 2 on a prime of eleven digits, whose point orders are found by
// baby-step giant-step ----------------------------------------------------

// Arithmetic modulo a prime below 2^40 and the curve of sigma in Weierstrass
// form: By^2 = x^3 + Ax^2 + x with the starting point (x0, 1) becomes
// Y^2 = X^3 + AB X^2 + B^2 X by X = B x, Y = B^2 y, the same group.
class WideCurve {
 public:
  struct Pt {
    u64 x = 0;
    u64 y = 0;
    bool infinite = true;
  };

  WideCurve(u64 sigma, u64 p) : p_(p) {
    const u64 u = sub(mul(sigma % p, sigma % p), 5);
    const u64 v = mul(4, sigma % p);
    const u64 u3 = mul(mul(u, u), u);
    const u64 v3 = mul(mul(v, v), v);
    const u64 vmu = sub(v, u);
    const u64 den = mul(mul(4, u3), v);
    if (u == 0 || v == 0 || den == 0) return;
    const u64 a = sub(mul(mul(mul(mul(vmu, vmu), vmu), (3 * u + v) % p), inv(den)), 2);
    const u64 x0 = mul(u3, inv(v3));
    const u64 b = (mul(mul(x0, x0), x0) + mul(a, mul(x0, x0)) + x0) % p;
    if (b == 0 || sub(mul(a, a), 4) == 0) return;
    a2_ = mul(a, b);
    a4_ = mul(b, b);
    start_ = Pt{mul(b, x0), mul(b, b), false};
    good_ = true;
  }

  bool good() const { return good_; }

  // The order of the starting point: a multiple found in the Hasse interval
  // by baby-step giant-step, then its primes taken out while they can be.
  u64 start_order() const {
    const u64 root = static_cast<u64>(std::sqrt(static_cast<double>(p_)));
    const u64 low = p_ + 1 - 2 * root - 2;
    const u64 width = 4 * root + 4;
    const u64 m = static_cast<u64>(std::sqrt(static_cast<double>(width))) + 1;
    std::map<u64, u64> babies;  // x(j P) -> j, 1 <= j <= m
    Pt jp;
    for (u64 j = 1; j <= m; ++j) {
      jp = add(jp, start_);
      babies.emplace(jp.x, j);
    }
    const Pt step = times(m, start_);
    Pt r = times(low, start_);
    u64 multiple = 0;
    for (u64 i = 0; multiple == 0 && i * m <= width + m; ++i, r = add(r, step)) {
      if (r.infinite) {
        multiple = low + i * m;
        continue;
      }
      const auto hit = babies.find(r.x);
      if (hit == babies.end()) continue;
      for (const u64 k : {low + i * m - hit->second, low + i * m + hit->second}) {
        if (times(k, start_).infinite) multiple = k;
      }
    }
    u64 order = multiple;
    for (u64 d = 2, rest = multiple; d <= rest; ++d) {
      if (d * d > rest) d = rest;
      if (rest % d != 0) continue;
      while (rest % d == 0) rest /= d;
      while (order % d == 0 && times(order / d, start_).infinite) order /= d;
    }
    return order;
  }

 private:
  u64 mul(u64 a, u64 b) const { return static_cast<u64>(static_cast<arith::detail::u128>(a) * b % p_); }
  u64 sub(u64 a, u64 b) const { return (a + p_ - b % p_) % p_; }
  u64 inv(u64 a) const {
    u64 r = 1;
    for (u64 e = p_ - 2; e != 0; e >>= 1, a = mul(a, a)) {
      if ((e & 1) != 0) r = mul(r, a);
    }
    return r;
  }
  Pt add(const Pt& a, const Pt& b) const {
    if (a.infinite) return b;
    if (b.infinite) return a;
    u64 lambda;
    if (a.x == b.x) {
      if ((a.y + b.y) % p_ == 0) return Pt{};
      lambda = mul((3 * mul(a.x, a.x) + 2 * mul(a2_, a.x) + a4_) % p_, inv(2 * a.y % p_));
    } else {
      lambda = mul(sub(b.y, a.y), inv(sub(b.x, a.x)));
    }
    const u64 x = sub(sub(sub(mul(lambda, lambda), a2_), a.x), b.x);
    return Pt{x, sub(mul(lambda, sub(a.x, x)), a.y), false};
  }
  Pt times(u64 k, Pt a) const {
    Pt r;
    for (; k != 0; k >>= 1, a = add(a, a)) {
      if ((k & 1) != 0) r = add(r, a);
    }
    return r;
  }

  u64 p_;
  u64 a2_ = 0;
  u64 a4_ = 0;
  Pt start_;
  bool good_ = false;
};

class LongStageTwo : public ::testing::Test {
 protected:
  static constexpr long kB1 = 2000;
  static constexpr long kD = arith::detail::kStage2D;
  // Stage 2 to these primes takes baby steps up to 4 D.
  static constexpr long kFarFrom = 3000000;
  static constexpr long kFarTo = 8000000;

  struct Case {
    u64 sigma;
    long prime;  // the one prime of the starting point's order above b1
  };

  static void SetUpTestSuite() {
    mpz_class p("10000000000");
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    prime_ = p.get_ui();
    // The curves whose starting point has an order of prime powers up to
    // b1 and one prime of (kFarFrom, kFarTo].
    for (u64 sigma = 6; cases_.size() < 4 && sigma < 3000; ++sigma) {
      const WideCurve c(sigma, prime_);
      if (!c.good()) continue;
      u64 order = c.start_order();
      const Smoothness s = smoothness(order);
      if (s.top_prime <= static_cast<u64>(kFarFrom) || s.top_prime > static_cast<u64>(kFarTo)) continue;
      order /= s.top_prime;
      if (order % s.top_prime == 0 || smoothness(order).top_power > static_cast<u64>(kB1)) continue;
      cases_.push_back(Case{sigma, static_cast<long>(s.top_prime)});
    }
  }

  static int run(const Case& c, long b1, long b2) {
    arith::big n;
    from_mpz(mpz_class(static_cast<unsigned long>(prime_)) * mpz_class("1000000000000000000000007"), n);
    arith::big g;
    const int found = arith::ecm_curve(n, c.sigma, b1, b2, g);
    if (found == 1 && to_mpz(g) != static_cast<unsigned long>(prime_)) return 2;  // not the prime
    return found;
  }

  static inline u64 prime_ = 0;
  static inline std::vector<Case> cases_;
};

TEST_F(LongStageTwo, EachPrimeUpToB2IsCoveredByItsPairOnce) {
  ASSERT_EQ(cases_.size(), 4u) << "curves with one far prime in their order";
  // Two first bounds, which start the batches of giant steps at different
  // places and so pair the primes differently.
  for (const long b1 : {kB1, kB1 + 3 * kD / 2}) {
    for (const Case& c : cases_) {
      ASSERT_EQ(arith::detail::stage2_span(b1, c.prime - kD), arith::detail::kStage2MaxW);
      EXPECT_EQ(run(c, b1, b1), 0) << "sigma " << c.sigma << ": stage 1 alone";
      // A pair covers the mirror of its prime across the giant step too,
      // which may be a prime up to D above b2.
      EXPECT_EQ(run(c, b1, c.prime - kD), 0) << "sigma " << c.sigma << ": b2 D below " << c.prime;
      EXPECT_EQ(run(c, b1, c.prime), 1) << "sigma " << c.sigma << ": b2 = " << c.prime << ", b1 " << b1;
      EXPECT_EQ(run(c, b1, kFarTo), 1) << "sigma " << c.sigma << ", b1 " << b1;
    }
  }
}

TEST_F(LongStageTwo, CurvesOnOtherThreadsFindTheSame) {
  ASSERT_FALSE(cases_.empty());
  // While this thread holds the plan kept for the process, the curves of
  // another thread plan their batches as they go.
  auto results = [] {
    std::vector<int> r;
    for (const Case& c : cases_) {
      r.push_back(run(c, kB1, c.prime - kD));
      r.push_back(run(c, kB1, c.prime));
    }
    return r;
  };
  std::vector<int> planned_as_they_go;
  {
    const arith::detail::PairSource held(kB1, kFarTo);
    std::thread other([&] { planned_as_they_go = results(); });
    other.join();
  }
  const std::vector<int> kept = results();
  EXPECT_EQ(planned_as_they_go, kept);
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], static_cast<int>(i % 2)) << i;

  // Two threads at once, whichever holds the table when.
  std::vector<int> each[2];
  {
    std::thread first([&] { each[0] = results(); });
    std::thread second([&] { each[1] = results(); });
    first.join();
    second.join();
  }
  EXPECT_EQ(each[0], kept);
  EXPECT_EQ(each[1], kept);
}

// --- The levels' curve counts against Dickman's function -------------------

// rho on a grid of step 1/kSteps, by the trapezoidal rule on
// rho'(u) = -rho(u - 1) / u.
class Dickman {
 public:
  static constexpr int kSteps = 1000;
  Dickman() : rho_(40 * kSteps + 1, 1.0) {
    const double h = 1.0 / kSteps;
    for (int k = kSteps + 1; k < static_cast<int>(rho_.size()); ++k) {
      const double u = k * h;
      rho_[k] = rho_[k - 1] - h / 2 * (rho_[k - 1 - kSteps] / (u - h) + rho_[k - kSteps] / u);
    }
  }
  double operator()(double u) const {
    if (u <= 1) return 1;
    const double x = u * kSteps;
    const int k = static_cast<int>(x);
    return rho_[k] + (x - k) * (rho_[k + 1] - rho_[k]);
  }

 private:
  std::vector<double> rho_;
};

TEST(EcmLevels, CurvesAreTheExpectedNumberForAFactorOfTheLevelsSize) {
  const Dickman rho;
  long last_b1 = 0;
  for (const arith::detail::EcmLevel& level : arith::detail::kEcmLevels) {
    EXPECT_GT(level.b1, last_b1);
    EXPECT_GE(level.b2, level.b1);
    last_b1 = level.b1;
    // Smooth but for one prime up to b2, of a number 23 times smaller than
    // a prime in the middle of those of the level's digits.
    const double ln_b1 = std::log(static_cast<double>(level.b1));
    const double a = ((level.digits - 0.5) * std::log(10.0) - 3.134) / ln_b1;
    const double b = std::log(static_cast<double>(level.b2)) / ln_b1;
    constexpr int kParts = 4000;
    double integral = 0;
    for (int i = 0; i < kParts; ++i) {
      const double t = 1 + (b - 1) * (i + 0.5) / kParts;
      integral += rho(a - t) / t;
    }
    const double chance = rho(a) + integral * (b - 1) / kParts;
    EXPECT_NEAR(level.curves, 1 / chance, 0.5 + 0.005 / chance) << "b1 " << level.b1 << ", b2 " << level.b2;
  }
}

// --- The complete factoring driver -----------------------------------------

mpz_class prime_from(const char* start) {
  mpz_class p(start);
  mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
  return p;
}

struct Outcome {
  arith::FactorEnd end;
  Factorisation entries;  // appended by the call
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
  EXPECT_EQ(show(testsupport::entries_of(p, alfa, 0, 2)), " 17^9 19^9") << "entries before *q";
  r.entries = testsupport::entries_of(p, alfa, 2, q);
  r.nn = to_mpz(nn);
  return r;
}

// Entries in ascending order of the factor, as a text to compare.
std::string sorted(Factorisation e) {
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
    Factorisation factors;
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
  // Two primes of 40 digits: neither the curves nor the sieve, which
  // splits a product of two of 25 digits within the budget, get far.
  const mpz_class p40 = prime_from("1732050807568877293527446314159265358979");
  const mpz_class p40b = prime_from("2236067977499789696409173271828182845904");
  const mpz_class n = 3 * p40 * p40b;

  arith::FactorWatch watch;
  watch.seconds = 0.2;
  const Outcome spent = factor(n, watch);
  EXPECT_EQ(spent.end, arith::FactorEnd::out_of_time);
  EXPECT_EQ(show(spent.entries), " 3^1");
  EXPECT_EQ(spent.nn, p40 * p40b) << "what is left stays in nn";
  ASSERT_GE(spent.progress.size(), 3u);
  EXPECT_STREQ(spent.progress[0].method, "rho");
  EXPECT_EQ(spent.progress[0].digits, static_cast<int>(mpz_class(p40 * p40b).get_str().size()));
  EXPECT_STREQ(spent.progress[1].method, "ecm");
  EXPECT_EQ(spent.progress[1].b1, 2000);
  EXPECT_EQ(spent.progress[1].curve, 1);
  EXPECT_EQ(spent.progress[1].curves, arith::detail::kEcmLevels[0].curves);
  EXPECT_EQ(spent.progress[2].curve, 2);

  int polls = 0;
  watch.seconds = 0;
  watch.stop = {[](void* c) { return ++*static_cast<int*>(c) > 5; }, &polls};
  const Outcome stopped = factor(n, watch);
  EXPECT_EQ(stopped.end, arith::FactorEnd::stopped);
  EXPECT_EQ(stopped.nn, p40 * p40b);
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
