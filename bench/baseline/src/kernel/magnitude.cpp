// Copy, compare, add and subtract of magnitudes.
//
// Destinations may be the very same array as an operand (never a partial
// overlap), so the sums are formed limb by limb in ascending order: each limb
// of the operands is read before the same limb of the destination is written,
// and word 0, which both operands still need for their lengths, goes last.
#include <cstdint>

#include "arith.h"
#include "kernel/limbs.h"

namespace arith {

using detail::limb;
using detail::limb_count;
using detail::set_length;
using detail::set_limb;

void UMOV(const word* x, word* y) {
  if (x == y) return;
  const int n = limb_count(x);
  for (int k = 0; k <= n; ++k) y[k] = x[k];
}

int UCMP(const word* x, const word* y) {
  const uint lx = static_cast<uint>(x[0]);
  const uint ly = static_cast<uint>(y[0]);
  if (lx != ly) return lx > ly ? 1 : -1;
  for (int k = limb_count(x); k >= 1; --k) {
    const uint a = limb(x, k);
    const uint b = limb(y, k);
    if (a != b) return a > b ? 1 : -1;
  }
  return 0;
}

void UADD(const word* x, const word* y, word* z) {
  const bool x_long = static_cast<uint>(x[0]) >= static_cast<uint>(y[0]);
  const word* l = x_long ? x : y;
  const word* s = x_long ? y : x;
  const int nl = limb_count(l);
  const int ns = limb_count(s);
  std::uint32_t carry = 0;
  for (int k = 1; k <= ns; ++k) {
    const std::uint32_t v = std::uint32_t{limb(l, k)} + limb(s, k) + carry;
    set_limb(z, k, v);
    carry = v >> 16;
  }
  for (int k = ns + 1; k <= nl; ++k) {
    const std::uint32_t v = std::uint32_t{limb(l, k)} + carry;
    set_limb(z, k, v);
    carry = v >> 16;
  }
  int n = nl;
  if (carry != 0) set_limb(z, ++n, 1);
  set_length(z, n);
}

void USUB(const word* x, const word* y, word* z) {
  const int nx = limb_count(x);
  const int ny = limb_count(y);
  std::uint32_t borrow = 0;
  for (int k = 1; k <= ny; ++k) {
    const std::uint32_t v = std::uint32_t{limb(x, k)} - limb(y, k) - borrow;
    set_limb(z, k, v);
    borrow = (v >> 16) & 1;
  }
  for (int k = ny + 1; k <= nx; ++k) {
    const std::uint32_t v = std::uint32_t{limb(x, k)} - borrow;
    set_limb(z, k, v);
    borrow = (v >> 16) & 1;
  }
  int n = nx;
  while (n > 1 && limb(z, n) == 0) --n;
  set_length(z, n);
}

uint DIV2(uint v) { return static_cast<uint>(v >> 1); }

}  // namespace arith
