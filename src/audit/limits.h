// The limits of what the audit and the tools that write sequence files for
// it can take, in one place.
#pragma once

#include <cstddef>

#include "arith.h"

namespace audit {

namespace limits_detail {

// The largest k with base^k below 2^bits (bits <= 1024), in compile-time
// arithmetic over 32-bit limbs: the powers are built one product at a time
// until one reaches 2^bits.
constexpr int largest_power_below(unsigned base, int bits) {
  unsigned long long v[33] = {1};
  int n = 1;
  for (int k = 0;; ++k) {
    unsigned long long carry = 0;
    for (int j = 0; j < n; ++j) {
      const unsigned long long t = v[j] * base + carry;
      v[j] = t & 0xFFFFFFFFu;
      carry = t >> 32;
    }
    if (carry != 0) v[n++] = carry;
    int length = 32 * (n - 1);
    for (unsigned long long top = v[n - 1]; top != 0; top >>= 1) ++length;
    if (length > bits) return k;
  }
}

}  // namespace limits_detail

// Terms are walked while below 2^780: sigma(n) / n stays below 16 for any
// such n, so sigma of a term, and with it the next term, fits a `big`.
inline constexpr int kTermLimitBits = 780;
static_assert(kTermLimitBits + 4 <= 16 * arith::kBigLimbs);

// Decimal digits of a start number: every number of this many digits fits a
// `big`, one digit more would not.
inline constexpr std::size_t kMaxStartDigits = 236;
static_assert(limits_detail::largest_power_below(10, 16 * arith::kBigLimbs) == kMaxStartDigits);

// Entries of one term's factor list. The walk divides out the 54 primes
// below 256 and every other entry is at least 257, so a term below 2^780 has
// at most 54 + 97 entries whatever its factorisation; a complete
// factorisation into distinct primes has no more.
inline constexpr int kFactorListRoom = 152;
static_assert(kFactorListRoom >= arith::kSmallPrimeCount + limits_detail::largest_power_below(257, kTermLimitBits));

// Whether x (normal form, no sign) is at least 2^780, too large to walk.
bool term_too_large(const arith::word* x);

}  // namespace audit
