// The fast paths of each term's steps against GMP and against the plain
// operations they stand for: which primes below 256 divide a number (one
// remainder per product of primes that fits a machine word), the factor list
// built without square roots, from a known quotient and for the small primes
// all at once, and text read a machine word of digits at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arith.h"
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

std::vector<unsigned> small_primes() {
  std::vector<unsigned> primes;
  for (unsigned v = 2; v < 256; ++v) {
    bool prime = true;
    for (unsigned d = 2; d * d <= v; ++d) prime = prime && v % d != 0;
    if (prime) primes.push_back(v);
  }
  return primes;
}

// The table's first entries, which the small primes are read from.
void fill_small_primes() {
  const std::vector<unsigned> primes = small_primes();
  for (std::size_t i = 0; i < primes.size(); ++i) arith::pt[i] = static_cast<arith::uint>(primes[i]);
}

mpz_class pow(const mpz_class& p, unsigned long e) {
  mpz_class r;
  mpz_pow_ui(r.get_mpz_t(), p.get_mpz_t(), e);
  return r;
}

const mpz_class kBigEnd = mpz_class(1) << 784;  // above every `big`

// The answers of GMP's divisibility test, bit i for the i-th prime.
std::uint64_t divisors_by_gmp(const mpz_class& n) {
  const std::vector<unsigned> primes = small_primes();
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < primes.size(); ++i)
    if (mpz_divisible_ui_p(n.get_mpz_t(), primes[i]) != 0) bits |= std::uint64_t{1} << i;
  return bits;
}

TEST(SmallPrimeDivisors, AtTheSeamsOfTheProductsAndOfTheWords) {
  // The products of consecutive odd primes that fit a word, as the remainders
  // are taken by them, and each shifted up to the word's top bit.
  std::vector<mpz_class> products;
  mpz_class product = 1;
  for (unsigned p : small_primes()) {
    if (p == 2) continue;
    if (product * p >= mpz_class(1) << 64) {
      products.push_back(product);
      product = 1;
    }
    product *= p;
  }
  products.push_back(product);
  ASSERT_EQ(products.size(), 6u);

  std::vector<mpz_class> values = {0, 1, 2, 3, 251, 253, 255, 256, 257};
  mpz_class all = 1;
  for (unsigned p : small_primes()) all *= p;
  for (const mpz_class& g : products) {
    mpz_class top = g;
    while (top < mpz_class(1) << 63) top *= 2;
    for (const mpz_class& v : {g, top, mpz_class(3 * g), mpz_class(all / g)})
      for (int d = -1; d <= 1; ++d) values.push_back(v + d);
    // A top digit at or above the shifted product, below 2^64, and under
    // every word count.
    for (int words = 0; words < 13; ++words) {
      const mpz_class shift = pow(2, 64UL * static_cast<unsigned long>(words));
      for (const mpz_class& t : {top, mpz_class(top + 1), mpz_class((mpz_class(1) << 64) - 1)})
        for (const mpz_class& low : {mpz_class(0), mpz_class(g), mpz_class(shift - 1)})
          if (t * shift + low < kBigEnd && (words > 0 || low == 0)) values.push_back(t * shift + low);
    }
  }
  for (int e = 1; all * pow(all, e) < kBigEnd; ++e) values.push_back(pow(all, e));
  Random rnd;
  for (int limbs = 1; limbs <= arith::kBigLimbs; ++limbs) {
    for (int k = 0; k < 20; ++k) {
      // Random numbers, and multiples of a random set of the primes.
      mpz_class v = rnd.number(limbs);
      for (unsigned p : small_primes())
        if (rnd.below(4) == 0 && v * p < kBigEnd) v *= p;
      values.push_back(v);
    }
  }

  for (const mpz_class& v : values) {
    if (v < 0 || v >= kBigEnd) continue;
    const Exact n = Exact::of(v);
    std::uint64_t plain = 0;
    for (int i = 0; i < arith::kSmallPrimeCount; ++i)
      if (arith::TDIV1(n, static_cast<arith::uint>(small_primes()[static_cast<std::size_t>(i)])) == 0)
        plain |= std::uint64_t{1} << i;
    EXPECT_EQ(arith::small_prime_divisors(n), divisors_by_gmp(v)) << v.get_str(16);
    EXPECT_EQ(arith::small_prime_divisors(n), plain) << v.get_str(16);
  }
}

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

TEST(TextToNumber, GroupsOfEveryLengthInEveryBase) {
  Random rnd;
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int base = 2; base <= 36; ++base) {
    // Every length through a few whole words of digits and past a `big`,
    // so that the short first group takes every length.
    for (int length = 0; length <= 260; length += (length < 60 || base == 10 ? 1 : 7)) {
      std::string text;
      for (int i = 0; i < length; ++i) text += digits[rnd.below(static_cast<unsigned>(base))];
      if (length > 0 && rnd.below(3) == 0) text[0] = digits[base - 1];
      mpz_class want = 0;
      if (!text.empty()) mpz_set_str(want.get_mpz_t(), text.c_str(), base);
      want %= kBigEnd;
      Exact x(arith::kBigWords);
      arith::string_to_number(text.c_str(), base, x);
      EXPECT_EQ(to_mpz(x), want) << "base " << base << ": " << text;
      EXPECT_TRUE(normal(x)) << "base " << base << ": " << text;
    }
  }
  // All digits the largest of the base, at the lengths around a word's.
  for (int length = 17; length <= 40; ++length) {
    const std::string nines(static_cast<std::size_t>(length), '9');
    Exact x(arith::kBigWords);
    arith::string_to_number(nines.c_str(), 10, x);
    EXPECT_EQ(to_mpz(x), mpz_class(nines));
  }
}

}  // namespace
