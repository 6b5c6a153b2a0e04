// Sign operations, and the right shift built on the kernel's left shift.
//
// `smov` and `scmp` take their operands read-only; rather than clearing and
// restoring a sign in place they read the length from word 0 without its sign
// bit, which gives the same results and leaves the operands untouched even
// for the duration of the call.
#include <cstdint>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limbs.h"

namespace arith {

namespace {

constexpr uint kLengthBits = 0x7FFF;

uint byte_length(const word* x) { return static_cast<uint>(x[0]) & kLengthBits; }

// UCMP on magnitudes whose word 0 may carry a sign.
int compare_magnitudes(const word* x, const word* y) {
  const uint lx = byte_length(x);
  const uint ly = byte_length(y);
  if (lx != ly) return lx > ly ? 1 : -1;
  for (int k = static_cast<int>(lx >> 1); k >= 1; --k) {
    const uint a = detail::limb(x, k);
    const uint b = detail::limb(y, k);
    if (a != b) return a > b ? 1 : -1;
  }
  return 0;
}

}  // namespace

int negative(const word* x) { return (static_cast<uint>(x[0]) & kSignBit) != 0 ? 1 : 0; }

void negate(word* x) {
  ARITH_EXPECT(contract::number(x));
  if (is_zero(x)) return;
  x[0] = static_cast<word>(static_cast<uint>(x[0]) ^ kSignBit);
}

void absoly(word* x) { x[0] = static_cast<word>(byte_length(x)); }

void smov(const word* x, word* y) {
  ARITH_EXPECT(contract::number(x) && contract::result_apart(y, contract::words(x), x));
  if (x == y) return;
  const uint length = byte_length(x);
  for (int k = 1; k <= static_cast<int>(length >> 1); ++k) y[k] = x[k];
  // A zero magnitude is never given a sign, as `negate` would refuse it.
  const bool sign = negative(x) && !(length == 2 && x[1] == 0);
  y[0] = static_cast<word>(sign ? (length | kSignBit) : length);
}

int scmp(const word* x, const word* y) {
  ARITH_EXPECT(contract::number(x) && contract::number(y));
  const int xneg = negative(x);
  const int yneg = negative(y);
  if (xneg != yneg) return xneg ? -1 : 1;
  if (!xneg) return UCMP(x, y);
  // Both negative: the larger magnitude is the smaller value.
  return compare_magnitudes(y, x);
}

void shiftright(word* x, int count) {
  ARITH_EXPECT(contract::magnitude(x, kWiderLimbs - 1) && count <= 16);
  if (count <= 0) return;
  SHIFTLEFT(x, static_cast<uint>(16 - count));
  const int n = detail::magnitude_limbs(x);
  for (int i = 1; i <= n - 1; ++i) x[i] = x[i + 1];
  if (n > 1) {
    detail::set_length(x, n - 1);
  } else {
    x[1] = 0;
  }
}

}  // namespace arith
