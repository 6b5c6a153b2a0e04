// The library's fast paths against GMP where they part from the plain
// methods: Montgomery powers for odd moduli of every word count, next to the
// plain square-and-multiply for even moduli, with exponents at each window
// width; and decimal text built 19 digits per division.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arith.h"
#include "support/numbers.h"

namespace {

using arith::word;
using testsupport::Exact;
using testsupport::Random;
using testsupport::Shape;
using testsupport::to_mpz;
using testsupport::words;

mpz_class powm(const mpz_class& a, const mpz_class& q, const mpz_class& n) {
  mpz_class r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), q.get_mpz_t(), n.get_mpz_t());
  return r;
}

// upowmod in exact buffers, once with a separate result and once with the
// result over the modulus; false after the first failure.
bool powers_like_gmp(const mpz_class& a, const mpz_class& q, const mpz_class& n) {
  const mpz_class want = powm(a, q, n);
  const std::string in = a.get_str(16) + "^" + q.get_str(16) + " mod " + n.get_str(16);
  Exact ea = Exact::of(a), eq = Exact::of(q), en = Exact::of(n), y(arith::kBigWords);
  arith::upowmod(ea, eq, en, y);
  bool ok = to_mpz(y) == want && testsupport::normal(y);
  EXPECT_TRUE(ok) << in << " gave " << words(y);
  Exact over(arith::kBigWords);
  testsupport::from_mpz(n, over);
  arith::upowmod(ea, eq, over, over);
  EXPECT_EQ(to_mpz(over), want) << "result over the modulus, " << in;
  return ok && to_mpz(over) == want;
}

// Exponent bit lengths on both sides of each change of window width.
constexpr int kExponentBits[] = {1, 2, 8, 9, 40, 41, 140, 141, 450, 451, 784};

TEST(FastPowers, EveryModulusLengthAndWindowWidth) {
  Random rnd;
  const Shape shapes[] = {Shape::uniform, Shape::ones, Shape::sparse, Shape::top8000};
  for (int limbs = 1; limbs <= 49; ++limbs) {
    for (Shape shape : shapes) {
      const mpz_class odd = rnd.number(limbs, shape) | 1;
      if (odd == 1) continue;
      // An even modulus of the same length takes the plain method.
      const mpz_class even = odd - 1;
      const int bits = kExponentBits[rnd.below(std::size(kExponentBits))];
      const mpz_class q = (mpz_class(1) << (bits - 1)) | (rnd.number(49, shape) >> (784 - bits + 1));
      // The base below, equal to and above the modulus, a full `big`, zero.
      const std::vector<mpz_class> bases = {mpz_class(101), odd - 1, odd, odd + 1,
                                            rnd.number(49), mpz_class(0)};
      for (const mpz_class& a : bases) {
        ASSERT_TRUE(powers_like_gmp(a, q, odd)) << "limbs " << limbs;
        if (even > 1) {
          ASSERT_TRUE(powers_like_gmp(a, q, even)) << "limbs " << limbs;
        }
      }
    }
  }
}

TEST(FastPowers, SmallBasesByDigitProductsAtTheirSeams) {
  // One-limb bases below 512 take products by one digit, three exponent bits
  // at a time; 512 is the first that does not. Moduli whose top digit has
  // every normalisation shift, below the base and above it; exponents of
  // every short length, so the last window has 1, 2 or 3 bits.
  Random rnd;
  const Shape shapes[] = {Shape::uniform, Shape::ones, Shape::sparse, Shape::top8000};
  const unsigned bases[] = {0, 1, 2, 3, 101, 511, 512};
  for (int limbs = 1; limbs <= 49; ++limbs) {
    for (Shape shape : shapes) {
      const mpz_class n = (rnd.number(limbs, shape) >> rnd.below(16)) | 1;
      if (n == 1) continue;
      for (int bits : {1, 2, 3, 4, 5, 6, 7, 48, 49, 50, 784}) {
        const mpz_class q = (mpz_class(1) << (bits - 1)) | (rnd.number(49) >> (784 - bits + 1));
        for (unsigned a : bases) ASSERT_TRUE(powers_like_gmp(a, q, n)) << "limbs " << limbs;
      }
      ASSERT_TRUE(powers_like_gmp(101, n - 1, n)) << "limbs " << limbs;
    }
  }
}

TEST(FastPowers, SmallBaseProductJustBelowTheModulus) {
  // With n = ceil(101 R / k), R = 2^(64K) the Montgomery unit of a modulus
  // of K digits, the first product by 101 leaves 101 R mod n = n - d for a
  // d below k: the estimate of its quotient is one too large and the step
  // adds n back. k spreads the normalisation shift of n's top digit (whose
  // bits above the 784 of a `big` stay clear).
  for (int digits = 1; digits <= 13; ++digits) {
    const mpz_class r = mpz_class(1) << (64 * digits);
    const int clear = std::max(0, 64 * digits - 784);
    for (unsigned long kk : {103ul, 105ul, 107ul, 151ul, 199ul, 1001ul, 65537ul, 1ul << 40, 3ul << 61}) {
      const mpz_class k = mpz_class(kk) << clear;
      const mpz_class n = (101 * r + k - 1) / k;
      if (n % 2 == 0 || n <= 101) continue;
      ASSERT_GT((101 * r) % n, n - k);
      ASSERT_TRUE(powers_like_gmp(101, 1, n)) << digits << " digits, k = " << kk;
      ASSERT_TRUE(powers_like_gmp(101, n - 1, n)) << digits << " digits, k = " << kk;
    }
  }
}

TEST(FastPowers, FermatResiduesOfKnownPrimesAndComposites) {
  // Mersenne primes pass the audit's test with base 101; their neighbours
  // of the same size do not.
  for (int p : {61, 89, 107, 127, 521, 607}) {
    const mpz_class m = (mpz_class(1) << p) - 1;
    ASSERT_TRUE(powers_like_gmp(101, m - 1, m));
    EXPECT_EQ(powm(101, m - 1, m), 1);
    ASSERT_TRUE(powers_like_gmp(101, m - 3, m - 2));
  }
}

TEST(FastDecimal, GroupsOfNineteenDigits) {
  std::vector<mpz_class> values = {0, 1, 9, 10};
  mpz_class ten = 1;
  for (int k = 1; k <= 236; ++k) {
    ten *= 10;
    if (k % 19 <= 1 || k % 19 == 18 || k >= 230) {
      values.push_back(ten - 1);
      values.push_back(ten);
      values.push_back(ten + 1);
    }
  }
  values.push_back((mpz_class(1) << 784) - 1);  // the largest `big`
  // Beyond a `big` (up to 255 digits) the text comes from the general path.
  values.push_back((mpz_class(1) << 830) - 1);
  for (const mpz_class& v : values) {
    for (const mpz_class& s : {v, mpz_class(-v)}) {
      if (s.get_str().size() > 255) continue;
      Exact n = Exact::of(s);
      const char* text = arith::number_to_string(n, 10);
      EXPECT_EQ(std::string(text), s.get_str()) << words(n);
      EXPECT_EQ(text + std::strlen(text), &arith::res[255]);
      EXPECT_EQ(to_mpz(n), s) << "number_to_string changed its operand";
    }
  }
}

}  // namespace
