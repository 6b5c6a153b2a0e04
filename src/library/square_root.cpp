// Integer square root. Numbers of up to 128 bits are done in machine words;
// larger ones by integer Newton steps from above, seeded by the exact root of
// their top bits, and finished by a square test instead of the step that
// would only confirm the fixed point.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limb64.h"
#include "library/environment.h"

namespace arith {

namespace {

using detail::u128;
using detail::u64;

int bit_length(const word* x) {
  const int k = limb_count(x);
  return 16 * (k - 1) + std::bit_width(static_cast<unsigned>(static_cast<uint>(x[k])));
}

// floor(sqrt(v)) exactly. The double root is within a few thousand of the
// truth; one Newton step makes the error below one for every v < 2^128, and
// the two loops take away what rounding leaves.
u64 root_of(u128 v) {
  if (v == 0) return 0;
  const double d = std::sqrt(static_cast<double>(v));
  u128 s = d >= 18446744073709551615.0 ? ~u64{0} : static_cast<u64>(d);
  if (s == 0) s = 1;
  if (v >> 64 != 0) s = (s + v / s) / 2;
  if (s > ~u64{0}) s = ~u64{0};
  while (s * s > v) --s;
  // s + 1 < 2^64 here, so its square does not wrap.
  while (s < ~u64{0} && (s + 1) * (s + 1) <= v) ++s;
  return static_cast<u64>(s);
}

// The limbs of v in normal form (v > 0).
void set_limbs(u128 v, word* r) {
  int i = 0;
  do {
    r[++i] = static_cast<word>(static_cast<uint>(v & 0xFFFF));
    v >>= 16;
  } while (v != 0);
  r[0] = static_cast<word>(2 * i);
}

// floor(x / 2^shift) for an x whose bits from `shift` up fit 126 bits.
u128 top_bits(const word* x, int shift) {
  const int k = limb_count(x);
  const int first = shift / 16;  // 0-based limb holding bit `shift`
  u128 y = static_cast<uint>(x[first + 1]) >> (shift % 16);
  for (int i = first + 1; i < k; ++i) y |= u128{static_cast<uint>(x[i + 1])} << (16 * i - shift);
  return y;
}

// r = v * 2^shift, v > 0 below 2^64 + 1.
void set_shifted(u128 v, int shift, word* r) {
  const int low = shift / 16;
  for (int i = 1; i <= low; ++i) r[i] = 0;
  u128 rest = v << (shift % 16);
  int i = low;
  while (rest != 0) {
    r[++i] = static_cast<word>(static_cast<uint>(rest & 0xFFFF));
    rest >>= 16;
  }
  r[0] = static_cast<word>(2 * i);
}

// r = floor((r + floor(x / r)) / 2): never below floor(sqrt(x)), and from
// above it falls.
void newton_step(const word* x, word* r) {
  wide qq;
  wide rr;
  udiv(x, r, qq, rr);
  UADD(r, qq, r);
  shiftright(r, 1);
}

}  // namespace

void BigUnsSqrt(const word* x, word* r) {
  ARITH_EXPECT(contract::number(x) && x != r);
  if (negative(x)) {
    std::fputs("Square root of negative number. Halt.\n", stdout);
    environment::abort_program();
  }

  const int k = limb_count(x);
  if (k <= 8) {
    u128 v = 0;
    for (int i = k; i >= 1; --i) v = v << 16 | static_cast<uint>(x[i]);
    set_limbs(root_of(v), r);
    return;
  }

  // With x >> 2t below 2^126 and at least 2^124, its root s0 is at least
  // 2^62 and sqrt(x) lies in [s0 2^t, (s0 + 1) 2^t): the seed (s0 + 1) 2^t
  // is above the root by less than 2^-62 of it, and each step squares that
  // relative error.
  const int bits = bit_length(x);
  const int t = (bits - 125) / 2;
  set_shifted(u128{root_of(top_bits(x, 2 * t))} + 1, t, r);
  const int root_bits = (bits + 1) / 2;
  for (int good = 61; good < root_bits + 2; good = 2 * good - 2) newton_step(x, r);

  // From above the candidate is never below floor(sqrt(x)); it is that root
  // when its square does not exceed x.
  wide sq;
  UMUL(r, r, sq);
  if (UCMP(sq, x) <= 0) return;
  big less;
  USUB(r, one, less);
  UMUL(less, less, sq);
  if (UCMP(sq, x) <= 0) {
    UMOV(less, r);
    return;
  }
  // Not reached by the bounds above; the steps to the fixed point keep the
  // result right all the same.
  big old;
  do {
    UMOV(r, old);
    newton_step(x, r);
  } while (UCMP(r, old) < 0);
  UMOV(old, r);
}

}  // namespace arith
