// Copy, compare, add and subtract of magnitudes.
//
// Destinations may be the very same array as an operand (never a partial
// overlap), so the sums are formed in ascending order a group of four limbs
// at a time: each group of the operands is read before the same group of the
// destination is written, and word 0, which both operands still need for
// their lengths, goes last.
#include <algorithm>
#include <cstdint>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"

namespace arith {

using detail::limb;
using detail::magnitude_limbs;
using detail::load4;
using detail::set_length;
using detail::set_limb;
using detail::store4;
using detail::u128;
using detail::u64;

void UMOV(const word* x, word* y) {
  ARITH_EXPECT(contract::magnitude(x) && contract::result_apart(y, contract::words(x), x));
  if (x == y) return;
  detail::copy_words(x, y, 0, magnitude_limbs(x) + 1);
}

int UCMP(const word* x, const word* y) {
  ARITH_EXPECT(contract::magnitude(x) && contract::magnitude(y));
  const uint lx = static_cast<uint>(x[0]);
  const uint ly = static_cast<uint>(y[0]);
  if (lx != ly) return lx > ly ? 1 : -1;
  for (int k = magnitude_limbs(x); k >= 1; --k) {
    const uint a = limb(x, k);
    const uint b = limb(y, k);
    if (a != b) return a > b ? 1 : -1;
  }
  return 0;
}

void UADD(const word* x, const word* y, word* z) {
  ARITH_EXPECT(contract::magnitude(x) && contract::magnitude(y) &&
               contract::result_apart(z, std::max(contract::words(x), contract::words(y)) + 1, x, y));
  const bool x_long = static_cast<uint>(x[0]) >= static_cast<uint>(y[0]);
  const word* l = x_long ? x : y;
  const word* s = x_long ? y : x;
  const int nl = magnitude_limbs(l);
  const int ns = magnitude_limbs(s);
  int k = 1;
  u64 carry = 0;
  for (; k + 3 <= ns; k += 4) {
    const u128 v = u128{load4(l, k)} + load4(s, k) + carry;
    store4(z, k, static_cast<u64>(v));
    carry = static_cast<u64>(v >> 64);
  }
  for (; k <= ns; ++k) {
    const std::uint32_t v = std::uint32_t{limb(l, k)} + limb(s, k) + static_cast<std::uint32_t>(carry);
    set_limb(z, k, v);
    carry = v >> 16;
  }
  // Only the carry goes on into the long operand's upper limbs; once it is
  // spent they are copied as they are (or, over the long operand, kept).
  for (; k <= nl && carry != 0; ++k) {
    const std::uint32_t v = std::uint32_t{limb(l, k)} + 1;
    set_limb(z, k, v);
    carry = v >> 16;
  }
  if (k <= nl && z != l) detail::copy_words(l, z, k, nl - k + 1);
  int n = nl;
  if (carry != 0) set_limb(z, ++n, 1);
  set_length(z, n);
}

void USUB(const word* x, const word* y, word* z) {
  ARITH_EXPECT(contract::magnitude(x) && contract::magnitude(y) && UCMP(x, y) >= 0 &&
               contract::result_apart(z, contract::words(x), x, y));
  const int nx = magnitude_limbs(x);
  const int ny = magnitude_limbs(y);
  int k = 1;
  u64 borrow = 0;
  for (; k + 3 <= ny; k += 4) {
    const u64 a = load4(x, k);
    const u64 b = load4(y, k);
    const u64 d = a - b;
    const u64 out = d - borrow;
    borrow = static_cast<u64>(a < b) | static_cast<u64>(d < borrow);
    store4(z, k, out);
  }
  for (; k <= ny; ++k) {
    const std::uint32_t v = std::uint32_t{limb(x, k)} - limb(y, k) - static_cast<std::uint32_t>(borrow);
    set_limb(z, k, v);
    borrow = (v >> 16) & 1;
  }
  for (; k <= nx && borrow != 0; ++k) {
    const std::uint32_t v = std::uint32_t{limb(x, k)} - 1;
    set_limb(z, k, v);
    borrow = (v >> 16) & 1;
  }
  if (k <= nx && z != x) detail::copy_words(x, z, k, nx - k + 1);
  set_length(z, detail::normal_length(z, nx));
}

uint DIV2(uint v) { return static_cast<uint>(v >> 1); }

}  // namespace arith
