// Left shift by 0 .. 15 bits, on four limbs at a time, and the leading-zero
// count of a word. The long division normalises its divisor on 64-bit digits
// by itself.
#include <bit>
#include <cstdint>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"

namespace arith {

using detail::limb;
using detail::magnitude_limbs;
using detail::set_length;
using detail::set_limb;
using detail::u64;

void SHIFTLEFT(word* x, uint k) {
  ARITH_EXPECT(contract::magnitude(x, kWiderLimbs - 1) && k <= 15);
  if (k == 0) return;
  const int n = magnitude_limbs(x);
  // Ascending, in place: each group is read before it is overwritten, and the
  // bits shifted out of it (below 2^k) go into the next.
  u64 carry = 0;
  int i = 1;
  for (; i + 3 <= n; i += 4) {
    const u64 v = detail::load4(x, i);
    detail::store4(x, i, v << k | carry);
    carry = v >> (64 - k);
  }
  for (; i <= n; ++i) {
    const std::uint32_t v = std::uint32_t{limb(x, i)} << k | static_cast<std::uint32_t>(carry);
    set_limb(x, i, v);
    carry = v >> 16;
  }
  if (carry != 0) {
    set_limb(x, n + 1, static_cast<std::uint32_t>(carry));
    set_length(x, n + 1);
  }
}

void LEFTNORM(uint w, word& count) {
  ARITH_EXPECT(w != 0);
  count = static_cast<word>(std::countl_zero(w));
}

}  // namespace arith
