// Which primes below 256 divide a number, one remainder per product of
// primes that fits a machine word, against GMP at the seams of the products
// and of the words.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arith.h"
#include "support/small_primes.h"
#include "support/numbers.h"

namespace {

using arith::word;
using testsupport::Exact;
using testsupport::Random;
using testsupport::words;

using testsupport::divisors_by_gmp;
using testsupport::kBigEnd;
using testsupport::pow;
using testsupport::small_primes;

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

}  // namespace
