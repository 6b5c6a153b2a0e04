// Arithmetic on arrays of 64-bit digits, least significant first: the one
// layer that the product, the long division, the Montgomery powers, the
// divisor sum and the radix conversion are built on, in the manner of GMP's
// mpn functions.
//
// The caller gives every length (at least 1 unless said otherwise) and the
// room of every destination; nothing is read or written outside them. Each
// operation returns the digit that does not fit its destination: a carry, a
// borrow or a high digit. Where a destination may be the very same array as
// an operand it is said; partly overlapping arrays are never allowed. The
// functions are inline because their callers' loops are short and mostly of
// a length known at compile time, which the compiler then unrolls.
#pragma once

#include <cstdint>
#include <type_traits>

#include "kernel/contracts.h"

namespace arith::digits {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

using contract::digits_apart;
using contract::digits_same_or_apart;

// r = x + y, n digits; returns the carry (0 or 1). r may be x, y or both.
inline u64 add_n(u64* r, const u64* x, const u64* y, int n) {
  ARITH_EXPECT(n >= 1 && digits_same_or_apart(r, n, x, n) && digits_same_or_apart(r, n, y, n));
  u64 carry = 0;
  for (int i = 0; i < n; ++i) {
    const u128 v = u128{x[i]} + y[i] + carry;
    r[i] = static_cast<u64>(v);
    carry = static_cast<u64>(v >> 64);
  }
  return carry;
}

// r = x + d, n >= 0 digits; returns the carry. r may be x. Only the carry
// goes on up; once it is spent the rest is copied, or in place left alone.
inline u64 add_1(u64* r, const u64* x, int n, u64 d) {
  ARITH_EXPECT(n >= 0 && digits_same_or_apart(r, n, x, n));
  int i = 0;
  for (; i < n && d != 0; ++i) {
    const u64 v = x[i] + d;
    d = static_cast<u64>(v < d);
    r[i] = v;
  }
  if (r != x)
    for (; i < n; ++i) r[i] = x[i];
  return d;
}

// r = x + y, nx >= ny digits (r has nx); returns the carry. r may be x or y.
inline u64 add(u64* r, const u64* x, int nx, const u64* y, int ny) {
  ARITH_EXPECT(nx >= ny && ny >= 1 && digits_same_or_apart(r, nx, x, nx) && digits_same_or_apart(r, nx, y, ny));
  return add_1(r + ny, x + ny, nx - ny, add_n(r, x, y, ny));
}

// r = x - y, n digits; returns the borrow (0 or 1). r may be x, y or both.
inline u64 sub_n(u64* r, const u64* x, const u64* y, int n) {
  ARITH_EXPECT(n >= 1 && digits_same_or_apart(r, n, x, n) && digits_same_or_apart(r, n, y, n));
  u64 borrow = 0;
  for (int i = 0; i < n; ++i) {
    const u64 a = x[i];
    const u64 b = y[i];
    const u64 d = a - b;
    r[i] = d - borrow;
    borrow = static_cast<u64>(a < b) | static_cast<u64>(d < borrow);
  }
  return borrow;
}

// r = x - d, n >= 0 digits; returns the borrow. r may be x.
inline u64 sub_1(u64* r, const u64* x, int n, u64 d) {
  ARITH_EXPECT(n >= 0 && digits_same_or_apart(r, n, x, n));
  int i = 0;
  for (; i < n && d != 0; ++i) {
    const u64 a = x[i];
    r[i] = a - d;
    d = static_cast<u64>(a < d);
  }
  if (r != x)
    for (; i < n; ++i) r[i] = x[i];
  return d;
}

// r = x - y, nx >= ny digits (r has nx); returns the borrow. r may be x or y.
inline u64 sub(u64* r, const u64* x, int nx, const u64* y, int ny) {
  ARITH_EXPECT(nx >= ny && ny >= 1 && digits_same_or_apart(r, nx, x, nx) && digits_same_or_apart(r, nx, y, ny));
  return sub_1(r + ny, x + ny, nx - ny, sub_n(r, x, y, ny));
}

// r = x * m, n digits; returns the high digit. r may be x.
inline u64 mul_1(u64* r, const u64* x, int n, u64 m) {
  ARITH_EXPECT(n >= 1 && digits_same_or_apart(r, n, x, n));
  u64 carry = 0;
  for (int i = 0; i < n; ++i) {
    const u128 v = u128{x[i]} * m + carry;
    r[i] = static_cast<u64>(v);
    carry = static_cast<u64>(v >> 64);
  }
  return carry;
}

// r = r + x * m, n digits; returns the high digit. r and x must not overlap.
inline u64 addmul_1(u64* r, const u64* x, int n, u64 m) {
  ARITH_EXPECT(n >= 1 && digits_apart(r, n, x, n));
  u64 carry = 0;
  for (int i = 0; i < n; ++i) {
    const u128 v = u128{x[i]} * m + r[i] + carry;
    r[i] = static_cast<u64>(v);
    carry = static_cast<u64>(v >> 64);
  }
  return carry;
}

// r = r - x * m, n digits; returns what is still to be taken from the digit
// above r. r and x must not overlap.
inline u64 submul_1(u64* r, const u64* x, int n, u64 m) {
  ARITH_EXPECT(n >= 1 && digits_apart(r, n, x, n));
  u64 carry = 0;
  for (int i = 0; i < n; ++i) {
    const u128 p = u128{x[i]} * m + carry;
    const u64 low = static_cast<u64>(p);
    const u64 a = r[i];
    r[i] = a - low;
    // The high half of p is at most 2^64 - 2, so this does not wrap.
    carry = static_cast<u64>(p >> 64) + static_cast<u64>(a < low);
  }
  return carry;
}

// 1, 0 or -1 as x >, =, < y, both of n digits.
inline int cmp(const u64* x, const u64* y, int n) {
  ARITH_EXPECT(n >= 1);
  for (int i = n - 1; i >= 0; --i)
    if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
  return 0;
}

// The digits of x that are in use: n less the zero digits on top, but at
// least one, since zero is held as one zero digit.
inline int normalized(const u64* x, int n) {
  ARITH_EXPECT(n >= 1);
  while (n > 1 && x[n - 1] == 0) --n;
  return n;
}

// r = x * y, the schoolbook product, nx + ny digits. r must not overlap
// either operand; x and y may be the same array.
inline void mul(u64* r, const u64* x, int nx, const u64* y, int ny) {
  ARITH_EXPECT(nx >= 1 && ny >= 1 && digits_apart(r, nx + ny, x, nx) && digits_apart(r, nx + ny, y, ny));
  r[nx] = mul_1(r, x, nx, y[0]);
  for (int j = 1; j < ny; ++j) r[nx + j] = addmul_1(r + j, x, nx, y[j]);
}

// (hi, lo) / d for hi < d, so that the quotient is one digit: the
// processor's division of two words by one where there is one (x86-64),
// else __int128's, which is a call of the compiler's runtime and for a
// divisor of a whole word some three times as long.
inline u64 divide_two_by_one(u64 hi, u64 lo, u64 d, u64& rem) {
  ARITH_EXPECT(hi < d);
#if defined(__x86_64__) && defined(__GNUC__)
  u64 q;
  asm("divq %[d]" : "=a"(q), "=d"(rem) : [d] "rm"(d), "a"(lo), "d"(hi) : "cc");
  return q;
#else
  const u128 x = u128{hi} << 64 | lo;
  rem = static_cast<u64>(x % d);
  return static_cast<u64>(x / d);
#endif
}

// A normalised digit (top bit set) with its reciprocal, so that a two-digit
// number is divided by it with two products instead of a hardware division
// (Moeller and Granlund, "Improved division by invariant integers").
struct Divisor {
  u64 d;
  u64 v;  // floor((2^128 - 1) / d) - 2^64
  // 2^128 - 1 - 2^64 d is (~d, ~0), whose top digit is below d: a division
  // with a one-digit quotient, which the hardware does in one step.
  explicit constexpr Divisor(u64 normalised) : d(normalised), v(reciprocal(normalised)) {}

 private:
  static constexpr u64 reciprocal(u64 d) {
    if (std::is_constant_evaluated()) return static_cast<u64>((u128{~d} << 64 | ~u64{0}) / d);
    u64 rem;
    return divide_two_by_one(~d, ~u64{0}, d, rem);
  }
};

// (hi, lo) / d with hi < d: returns the quotient, sets rem.
inline u64 divide(u64 hi, u64 lo, const Divisor& dv, u64& rem) {
  const u128 p = u128{dv.v} * hi + (u128{hi} << 64 | lo);
  u64 q = static_cast<u64>(p >> 64) + 1;
  const u64 q0 = static_cast<u64>(p);
  u64 r = lo - q * dv.d;
  if (r > q0) {
    --q;
    r += dv.d;
  }
  if (r >= dv.d) {
    ++q;
    r -= dv.d;
  }
  rem = r;
  return q;
}

// q = (hi x) / d, where hi < d is a digit above the n digits of x; returns
// the remainder. q may be x.
inline u64 divrem_1(u64* q, const u64* x, int n, u64 hi, const Divisor& d) {
  ARITH_EXPECT(n >= 1 && hi < d.d && d.d >> 63 != 0 && digits_same_or_apart(q, n, x, n));
  for (int i = n - 1; i >= 0; --i) q[i] = divide(hi, x[i], d, hi);
  return hi;
}

// The inverse of an odd digit modulo 2^64, by Newton's iteration: 3d xor 2
// is right in its 5 lowest bits, and each step doubles the bits that are.
constexpr u64 inverse_of_odd(u64 d) {
  u64 inv = (3 * d) ^ 2;
  for (int bits = 5; bits < 64; bits *= 2) inv *= 2 - d * inv;
  return inv;
}

// Whether the odd digit d divides x, and if so q = x / d, from the low end
// by the inverse inv of d (Hensel's division, two products a digit and no
// division): q d = x + c 2^(64 n) digit by digit, so the carry c left at the
// top is 0 exactly when d divides x, and then q is the quotient. Returns c;
// q (n digits) is of no use when c is not 0. q may be x.
inline u64 divide_exactly_1(u64* q, const u64* x, int n, u64 d, u64 inv) {
  ARITH_EXPECT(n >= 1 && d * inv == 1 && digits_same_or_apart(q, n, x, n));
  u64 c = 0;
  for (int i = 0; i < n; ++i) {
    const u64 s = x[i];
    const u64 l = s - c;
    const u64 borrow = static_cast<u64>(s < c);
    const u64 qi = l * inv;
    q[i] = qi;
    c = static_cast<u64>(u128{qi} * d >> 64) + borrow;
  }
  return c;
}

// One step of long division by a divisor d of n >= 1 digits, normalised
// where the estimate is made. The estimate of the quotient digit of a window
// whose top digits are u2 u1 u0 (below the divisor's top digits times 2^64),
// from the divisor's top digit and its second (0 for a one-digit divisor),
// after Knuth: at most one too large.
inline u64 estimate_digit(u64 u2, u64 u1, u64 u0, const Divisor& top, u64 second) {
  ARITH_EXPECT(u2 <= top.d);
  u64 qhat;
  u64 rhat;
  bool rhat_fits = true;
  if (u2 >= top.d) {
    // Only u2 == top.d can occur: the window is below d * 2^64.
    qhat = ~u64{0};
    rhat = u1 + top.d;
    rhat_fits = rhat >= u1;
  } else {
    qhat = divide(u2, u1, top, rhat);
  }
  while (rhat_fits && u128{qhat} * second > (u128{rhat} << 64 | u0)) {
    --qhat;
    rhat += top.d;
    rhat_fits = rhat >= top.d;
  }
  return qhat;
}

// The window w (n + 1 digits) less qhat * d, d added back once if qhat was
// one too large; returns the quotient digit. w and d must not overlap.
inline u64 subtract_multiple(u64* w, const u64* d, int n, u64 qhat) {
  ARITH_EXPECT(n >= 1 && digits_apart(w, n + 1, d, n));
  const u64 owed = submul_1(w, d, n, qhat);
  const u64 top = w[n];
  w[n] = top - owed;
  if (top < owed) {
    --qhat;
    w[n] += add_n(w, w, d, n);
  }
  return qhat;
}

}  // namespace arith::digits
