// Paths that the kernel's 64-bit digits open beyond what 16-bit limbs show:
// a long division whose quotient-digit estimate from the top two digits is
// one too large even after the test with the divisor's second digit (so the
// product must be added back), and windows whose top digit equals the
// divisor's, at every normalisation shift and digit position.
#include <gtest/gtest.h>

#include <vector>

#include "arith.h"
#include "support/operands.h"

namespace {

using arith::word;
using kerneltest::divides_like_gmp;
using testsupport::limbs_of;
using testsupport::Random;
using testsupport::words;

const mpz_class kDigit = mpz_class(1) << 64;  // one 64-bit digit

// A divisor of `words` 64-bit digits whose top digit has `top_limbs` limbs
// (1 .. 4, so every normalisation shift class occurs) and whose digits below
// the top two are all ones: with such a divisor the two-digit estimate of
// (B - 1) d - 1 over d is B - 1, one more than the true digit B - 2.
mpz_class add_back_divisor(int words, int top_limbs, Random& rnd) {
  mpz_class d = rnd.number(top_limbs);
  d = d * kDigit + rnd.number(4);
  for (int i = 2; i < words; ++i) d = d * kDigit + (kDigit - 1);
  return d;
}

TEST(WideDivision, EstimateOneTooLargeIsAddedBack) {
  Random rnd;
  for (int words : {2, 3, 4, 6, 12}) {
    for (int top_limbs = 1; top_limbs <= 4; ++top_limbs) {
      const mpz_class d = add_back_divisor(words, top_limbs, rnd);
      const mpz_class window = (kDigit - 1) * d - 1;
      // At the top of the dividend, and below digits of quotient that come
      // before it, with digits of dividend after it.
      for (int below = 0; below <= 2; ++below) {
        const mpz_class low = below == 0 ? mpz_class(0) : rnd.number(4 * below);
        mpz_class n = window;
        for (int k = 0; k < below; ++k) n *= kDigit;
        n += low;
        if (limbs_of(n) > 98) continue;
        ASSERT_TRUE(divides_like_gmp(n, d));
        const mpz_class above = (rnd.number(3) * kDigit + (kDigit - 1)) * d - 1;
        if (limbs_of(above) <= 98) {
          ASSERT_TRUE(divides_like_gmp(above, d));
        }
      }
    }
  }
}

TEST(WideDivision, WindowTopEqualToDivisorTop) {
  Random rnd;
  for (int words : {2, 3, 5, 12}) {
    for (int top_limbs = 1; top_limbs <= 4; ++top_limbs) {
      mpz_class d = rnd.number(top_limbs);
      for (int i = 1; i < words; ++i) d = d * kDigit + rnd.number(4);
      // The top digits of (d - 1) B + x are those of d: the estimate is
      // B - 1, with the rest of the window from small to all ones.
      const std::vector<mpz_class> rests = {0, 1, kDigit - 1, rnd.number(4)};
      for (const mpz_class& x : rests) {
        const mpz_class n = (d - 1) * kDigit + x;
        ASSERT_TRUE(divides_like_gmp(n, d));
        if (limbs_of(n) + 4 <= 98) {
          ASSERT_TRUE(divides_like_gmp(n * kDigit + rnd.number(4), d));
        }
      }
    }
  }
}

}  // namespace
