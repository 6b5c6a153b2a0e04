// A magnitude combined with one word, and two operations on single words: a
// double word divided by a word, and a product modulo a word. The long
// division no longer estimates with them; it works on 64-bit digits of its
// own.
#include <cstdint>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"

namespace arith {

using detail::limb;
using detail::magnitude_limbs;
using detail::load_part;
using detail::set_length;
using detail::set_limb;
using detail::store_part;
using detail::u128;
using detail::u64;

void UMUL1(uint w, const word* x, word* z) {
  ARITH_EXPECT(w == 0 || (contract::magnitude(x) && contract::result_apart(z, contract::words(x) + 1, x)));
  if (w == 0) {
    uint_to_number(0, z);
    return;
  }
  const int n = magnitude_limbs(x);
  // Ascending, a group of four limbs at a time, each group read before the
  // same group of z is written: z may be x.
  u64 carry = 0;
  int k = 1;
  for (; k + 3 <= n; k += 4) {
    const u128 v = u128{detail::load4(x, k)} * w + carry;
    detail::store4(z, k, static_cast<u64>(v));
    carry = static_cast<u64>(v >> 64);
  }
  if (k <= n) {
    // A tail of t < 4 limbs times a word plus a carry fits 16 t + 16 bits.
    const int t = n - k + 1;
    const u64 v = load_part(x, k, t) * w + carry;
    store_part(z, k, t, v);
    carry = v >> (16 * t);
  }
  int len = n;
  if (carry != 0) set_limb(z, ++len, static_cast<std::uint32_t>(carry));
  // Last, because z may be x and x's length was needed above.
  set_length(z, len);
}

// Three limbs at a time: with the running remainder below w < 2^16, the
// remainder and three limbs make a dividend below 2^64.
uint UDIV1(word* x, uint w) {
  ARITH_EXPECT(contract::magnitude(x) && w != 0);
  const int n = magnitude_limbs(x);
  // The top limbs that do not make a whole group go one at a time, in 32
  // bits, where the hardware division is the cheaper one.
  std::uint32_t r32 = 0;
  int k = n;
  for (; k >= 1 && k % 3 != 0; --k) {
    const std::uint32_t v = r32 << 16 | limb(x, k);
    set_limb(x, k, v / w);
    r32 = v % w;
  }
  u64 r = r32;
  for (; k >= 3; k -= 3) {
    const u64 v = r << 48 | load_part(x, k - 2, 3);
    store_part(x, k - 2, 3, v / w);
    r = v % w;
  }
  if (n > 1 && limb(x, n) == 0) set_length(x, n - 1);
  return static_cast<uint>(r);
}

uint TDIV1(const word* x, uint w) {
  ARITH_EXPECT(contract::magnitude(x) && w != 0);
  const int n = magnitude_limbs(x);
  // A number of up to two limbs is one 32-bit remainder, of up to four one
  // 64-bit remainder; the trial divisions of small terms are mostly these.
  if (n <= 2) return static_cast<uint>(static_cast<std::uint32_t>(load_part(x, 1, n)) % w);
  if (n <= 4) return static_cast<uint>(load_part(x, 1, n) % w);
  std::uint32_t r32 = 0;
  int k = n;
  for (; k % 3 != 0; --k) r32 = (r32 << 16 | limb(x, k)) % w;
  u64 r = r32;
  for (; k >= 3; k -= 3) r = (r << 48 | load_part(x, k - 2, 3)) % w;
  return static_cast<uint>(r);
}

void EDIV(uint hi, uint lo, uint w, uint& quotient, uint& remainder) {
  ARITH_EXPECT(hi < w);
  const std::uint32_t v = (std::uint32_t{hi} << 16) | lo;
  quotient = static_cast<uint>(v / w);
  remainder = static_cast<uint>(v % w);
}

uint MULMOD(uint a, uint b, uint m) {
  ARITH_EXPECT(m != 0 && std::uint64_t{a} * b < std::uint64_t{m} << 16);
  return static_cast<uint>((std::uint32_t{a} * b) % m);
}

}  // namespace arith
