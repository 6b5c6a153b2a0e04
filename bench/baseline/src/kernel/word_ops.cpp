// A magnitude combined with one word, and the two single-word operations that
// the long division's estimate step rests on.
#include <cstdint>

#include "arith.h"
#include "kernel/limbs.h"

namespace arith {

using detail::limb;
using detail::limb_count;
using detail::set_length;
using detail::set_limb;

void UMUL1(uint w, const word* x, word* z) {
  if (w == 0) {
    z[0] = 2;
    z[1] = 0;
    return;
  }
  const int n = limb_count(x);
  std::uint32_t carry = 0;
  for (int k = 1; k <= n; ++k) {
    const std::uint32_t v = std::uint32_t{limb(x, k)} * w + carry;
    set_limb(z, k, v);
    carry = v >> 16;
  }
  int len = n;
  if (carry != 0) set_limb(z, ++len, carry);
  // Last, because z may be x and x's length was needed above.
  set_length(z, len);
}

uint UDIV1(word* x, uint w) {
  int n = limb_count(x);
  std::uint32_t r = 0;
  for (int k = n; k >= 1; --k) {
    const std::uint32_t v = (r << 16) | limb(x, k);
    set_limb(x, k, v / w);
    r = v % w;
  }
  if (n > 1 && limb(x, n) == 0) set_length(x, n - 1);
  return static_cast<uint>(r);
}

uint TDIV1(const word* x, uint w) {
  std::uint32_t r = 0;
  for (int k = limb_count(x); k >= 1; --k) r = ((r << 16) | limb(x, k)) % w;
  return static_cast<uint>(r);
}

void EDIV(uint hi, uint lo, uint w, uint& quotient, uint& remainder) {
  const std::uint32_t v = (std::uint32_t{hi} << 16) | lo;
  quotient = static_cast<uint>(v / w);
  remainder = static_cast<uint>(v % w);
}

uint MULMOD(uint a, uint b, uint m) {
  return static_cast<uint>((std::uint32_t{a} * b) % m);
}

}  // namespace arith
