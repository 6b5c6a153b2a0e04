// Left shift by 0 .. 15 bits and the leading-zero count that picks the shift
// which normalises a divisor.
#include <bit>
#include <cstdint>

#include "arith.h"
#include "kernel/limbs.h"

namespace arith {

using detail::limb;
using detail::limb_count;
using detail::set_length;
using detail::set_limb;

void SHIFTLEFT(word* x, uint k) {
  const std::uint32_t m = powers_of_two[k];
  const int n = limb_count(x);
  std::uint32_t carry = 0;
  for (int i = 1; i <= n; ++i) {
    const std::uint32_t v = limb(x, i) * m;
    // The low k bits of v are zero and carry is below 2^k: no overlap.
    set_limb(x, i, v | carry);
    carry = v >> 16;
  }
  if (carry != 0) {
    set_limb(x, n + 1, carry);
    set_length(x, n + 1);
  }
}

void LEFTNORM(uint w, word& count) {
  count = static_cast<word>(std::countl_zero(w));
}

}  // namespace arith
