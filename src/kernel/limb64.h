// The limbs of a number taken four at a time as one 64-bit word, for the
// kernel's inner loops on a 64-bit host. Limb k + 1 .. k + 4 occupy words
// k + 1 .. k + 4 of the array, least significant first, so on a
// little-endian host they are one unaligned 64-bit word as they stand. A
// group that would run past the limbs in use (a tail of 1 to 3 limbs) is
// read and written limb by limb, so that nothing outside a number's length
// or a destination's room is ever touched.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "arith.h"
#include "kernel/digits.h"

namespace arith::detail {

using digits::u128;
using digits::u64;

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Limbs first .. first + 3 (array indexes) as one word.
inline u64 load4(const word* x, int first) {
  if constexpr (kLittleEndian) {
    u64 v;
    std::memcpy(&v, x + first, sizeof v);
    return v;
  } else {
    return u64{static_cast<uint>(x[first])} | u64{static_cast<uint>(x[first + 1])} << 16 |
           u64{static_cast<uint>(x[first + 2])} << 32 | u64{static_cast<uint>(x[first + 3])} << 48;
  }
}

inline void store4(word* x, int first, u64 v) {
  if constexpr (kLittleEndian) {
    std::memcpy(x + first, &v, sizeof v);
  } else {
    for (int i = 0; i < 4; ++i) x[first + i] = static_cast<word>(static_cast<uint>(v >> (16 * i)));
  }
}

// Limbs first .. first + count - 1, count 0 .. 4, as the low part of a word.
inline u64 load_part(const word* x, int first, int count) {
  if (count == 4) return load4(x, first);
  u64 v = 0;
  for (int i = count - 1; i >= 0; --i) v = v << 16 | static_cast<uint>(x[first + i]);
  return v;
}

inline void store_part(word* x, int first, int count, u64 v) {
  if (count == 4) {
    store4(x, first, v);
    return;
  }
  for (int i = 0; i < count; ++i) x[first + i] = static_cast<word>(static_cast<uint>(v >> (16 * i)));
}

// Words first .. first + count - 1 of x into the same places of y, four at a
// time; short copies are the common ones, and a call of the library's block
// copy costs more than they do.
inline void copy_words(const word* x, word* y, int first, int count) {
  int i = first;
  const int end = first + count;
  for (; i + 4 <= end; i += 4) store4(y, i, load4(x, i));
  for (; i < end; ++i) y[i] = x[i];
}

// The n limbs of x (array indexes 1 .. n) into ceil(n / 4) words of w, the
// top word padded with zero bits; returns the word count.
inline int gather(const word* x, int n, u64* w) {
  const int full = n / 4;
  for (int i = 0; i < full; ++i) w[i] = load4(x, 1 + 4 * i);
  if (n % 4 == 0) return full;
  w[full] = load_part(x, 1 + 4 * full, n % 4);
  return full + 1;
}

// Limbs 1 .. n of z from the words of w (whose bits above limb n are zero),
// then word 0 = 2n. z may be the array the words were gathered from.
inline void scatter(const u64* w, int n, word* z) {
  const int full = n / 4;
  for (int i = 0; i < full; ++i) store4(z, 1 + 4 * i, w[i]);
  if (n % 4 != 0) store_part(z, 1 + 4 * full, n % 4, w[full]);
  z[0] = static_cast<word>(2 * n);
}

// Limb count of the value held in `words` 64-bit words: at least 1, no zero
// top limb.
inline int limbs_in(const u64* w, int words) {
  words = digits::normalized(w, words);
  const u64 top = w[words - 1];
  const int top_limbs = top == 0 ? 1 : (64 - std::countl_zero(top) + 15) / 16;
  return 4 * (words - 1) + top_limbs;
}

}  // namespace arith::detail
