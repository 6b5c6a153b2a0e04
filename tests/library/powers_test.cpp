// Powers, modular powers and gcd against GMP, with the output over each input.
#include <gtest/gtest.h>

#include <string>

#include "arith.h"
#include "support/numbers.h"

namespace {

using arith::word;
using testsupport::Exact;
using testsupport::from_mpz;
using testsupport::normal;
using testsupport::to_mpz;
using testsupport::words;

// Which input, if any, also receives the result: -1 none, else its index.
constexpr int kOutputs[] = {-1, 0, 1, 2};

TEST(Powers, ModularPowerMatchesGmp) {
  testsupport::Random rnd;
  for (int out : kOutputs) {
    for (int i = 0; i < 60; ++i) {
      const mpz_class n = rnd.any(49);
      // A base above the modulus is not reduced first; give it a whole `big`
      // now and then.
      const mpz_class a = i % 3 == 0 ? rnd.any(49) : mpz_class(rnd.any(49) % n);
      const mpz_class q = i % 4 == 0 ? rnd.any(2) : rnd.any(49);
      mpz_class expect;
      mpz_powm(expect.get_mpz_t(), a.get_mpz_t(), q.get_mpz_t(), n.get_mpz_t());

      const mpz_class in[3] = {a, q, n};
      Exact e[3] = {Exact::of(a), Exact::of(q), Exact::of(n)};
      if (out >= 0) {
        e[out] = Exact(arith::kBigWords);
        from_mpz(in[out], e[out]);
      }
      Exact sep(arith::kBigWords);
      word* yy = out >= 0 ? e[out].get() : sep.get();
      arith::upowmod(e[0], e[1], e[2], yy);

      const std::string ctx = "output " + std::to_string(out) + ", " + a.get_str(16) + "^" +
                              q.get_str(16) + " mod " + n.get_str(16);
      EXPECT_EQ(to_mpz(yy), expect) << ctx;
      EXPECT_TRUE(normal(yy)) << ctx;
      for (int k = 0; k < 3; ++k)
        if (k != out) {
          EXPECT_EQ(to_mpz(e[k]), in[k]) << ctx << ": input " << k << " changed";
        }
    }
  }
}

TEST(Powers, ModularPowerSmallCases) {
  // Exponent zero gives 1 unreduced, whatever the modulus; modulus 1 gives 0
  // otherwise. Fermat residues of 101 as the audit uses them.
  struct Case { unsigned a, q, n, expect; };
  const Case cases[] = {{0, 0, 1, 1},  {7, 0, 1, 1},   {5, 0, 3, 1},        {7, 3, 1, 0},
                        {10, 3, 7, 6}, {17, 3, 7, 6},  {101, 65536, 65537, 1},
                        {101, 20, 21, 16}, {101, 65540, 65541, 32356}};
  for (const auto& c : cases) {
    const Exact a = Exact::of(c.a), q = Exact::of(c.q), n = Exact::of(c.n);
    Exact y(arith::kBigWords);
    arith::upowmod(a, q, n, y);
    EXPECT_EQ(to_mpz(y), c.expect) << c.a << "^" << c.q << " mod " << c.n;
  }
}

TEST(Powers, PowerMatchesGmpUpToAFullBig) {
  testsupport::Random rnd;
  for (int i = 0; i < 300; ++i) {
    const mpz_class a = rnd.any(i % 2 ? 2 : 20);
    const unsigned long bits = mpz_sizeinbase(a.get_mpz_t(), 2);
    // a^q below 2^(bits * q) <= 2^783; half of them as large as that allows.
    const unsigned long q = i % 2 ? 783 / bits : rnd.below(783 / bits + 1);
    mpz_class expect;
    mpz_pow_ui(expect.get_mpz_t(), a.get_mpz_t(), q);
    const Exact ea = Exact::of(a), eq = Exact::of(q);
    Exact y(arith::kBigWords);
    arith::upow(ea, eq, y);
    EXPECT_EQ(to_mpz(y), expect) << a.get_str(16) << "^" << q;
    EXPECT_TRUE(normal(y));
    EXPECT_EQ(to_mpz(ea), a);
  }
}

TEST(Powers, PowerEdges) {
  const mpz_class top = (mpz_class(1) << 16) - 1;
  struct Case { mpz_class a; unsigned q; };
  const Case cases[] = {{0, 0}, {0, 5}, {1, 1000}, {2, 10}, {3, 5}, {2, 783}, {top, 49}};
  for (const auto& c : cases) {
    mpz_class expect;
    mpz_pow_ui(expect.get_mpz_t(), c.a.get_mpz_t(), c.q);
    const Exact a = Exact::of(c.a), q = Exact::of(c.q);
    Exact y(arith::kBigWords);
    arith::upow(a, q, y);
    EXPECT_EQ(to_mpz(y), expect) << c.a << "^" << c.q;
  }
}

TEST(Powers, GcdMatchesGmp) {
  testsupport::Random rnd;
  for (int out : {-1, 0, 1}) {
    for (int i = 0; i < 300; ++i) {
      // A common factor, so that the gcd is more than 1 most of the time.
      const mpz_class g = rnd.any(16);
      mpz_class a = g * rnd.any(32), b = g * rnd.any(32);
      if (i % 20 == 0) a = 0;
      if (i % 20 == 1) b = 0;
      if (i % 20 == 2) a = b = 0;
      if (i % 20 == 3) b = a;
      const mpz_class expect = gcd(a, b);

      const mpz_class in[2] = {a, b};
      Exact e[2] = {Exact::of(a), Exact::of(b)};
      if (out >= 0) {
        e[out] = Exact(arith::kBigWords);
        from_mpz(in[out], e[out]);
      }
      Exact sep(arith::kBigWords);
      word* cc = out >= 0 ? e[out].get() : sep.get();
      arith::ueuclid(e[0], e[1], cc);
      EXPECT_EQ(to_mpz(cc), expect) << "gcd(" << a << ", " << b << ") output " << out;
      EXPECT_TRUE(normal(cc));
      for (int k = 0; k < 2; ++k)
        if (k != out) {
          EXPECT_EQ(to_mpz(e[k]), in[k]);
        }
    }
  }
}

}  // namespace
