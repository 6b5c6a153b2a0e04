// The contracts of the kernel and library operations, checked where that is
// cheap. In the sanitizer builds each operation checks on entry that its
// operands are in normal form and within the room it states, and that no
// operand partly overlaps a result where only exact aliasing is allowed; a
// broken contract names itself and aborts the program, at the call that broke
// it rather than wherever the damage would have shown. In every other build
// the checks are compiled out; their expressions are still compiled, so that
// they cannot go stale unnoticed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "arith.h"

namespace arith::contract {

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, what);
  std::abort();
}

// Words in use: the length word and the limbs.
inline int words(const word* x) { return limb_count(x) + 1; }

// A number in normal form of 1 to `max_limbs` limbs: an even byte length, the
// top limb non-zero unless the number is zero, and zero without sign.
inline bool number(const word* x, int max_limbs = kWiderLimbs) {
  const uint length = static_cast<uint>(x[0]) & 0x7FFF;
  const int n = static_cast<int>(length / 2);
  if (length % 2 != 0 || n < 1 || n > max_limbs) return false;
  if (x[n] != 0) return true;
  return n == 1 && (static_cast<uint>(x[0]) & kSignBit) == 0;
}

// An operand of a magnitude operation: a number in normal form, sign clear.
inline bool magnitude(const word* x, int max_limbs = kWiderLimbs) {
  return (static_cast<uint>(x[0]) & kSignBit) == 0 && number(x, max_limbs);
}

// The arrays of `a_words` words at a and `b_words` words at b are the very
// same number or do not overlap at all.
inline bool same_or_apart(const word* a, int a_words, const word* b, int b_words) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa == pb || pa + sizeof(word) * static_cast<unsigned>(a_words) <= pb ||
         pb + sizeof(word) * static_cast<unsigned>(b_words) <= pa;
}

// A result z, given the room of `z_words` words, is each of the operands x
// and y (y may be null) or apart from it.
inline bool result_apart(const word* z, int z_words, const word* x, const word* y = nullptr) {
  return same_or_apart(x, words(x), z, z_words) && (y == nullptr || same_or_apart(y, words(y), z, z_words));
}

// The same for arrays of `a_n` and `b_n` 64-bit digits (kernel/digits.h).
inline bool digits_same_or_apart(const std::uint64_t* a, int a_n, const std::uint64_t* b, int b_n) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa == pb || pa + sizeof *a * static_cast<unsigned>(a_n) <= pb ||
         pb + sizeof *b * static_cast<unsigned>(b_n) <= pa;
}

// Arrays of digits that do not overlap at all.
inline bool digits_apart(const std::uint64_t* a, int a_n, const std::uint64_t* b, int b_n) {
  return a != b && digits_same_or_apart(a, a_n, b, b_n);
}

}  // namespace arith::contract

#ifdef SEQAUDIT_CONTRACTS
#define ARITH_EXPECT(condition) \
  ((condition) ? static_cast<void>(0) : ::arith::contract::broken(#condition, __FILE__, __LINE__))
#else
#define ARITH_EXPECT(condition) static_cast<void>(sizeof(!(condition)))
#endif
