// The sieve's multi-precision values (kN, A, B, A x + B, Q(x)) as signed
// numbers of 64-bit digits on the library's digit layer: short (a few
// digits) and held in place, so that a candidate is worked out without the
// passage through 16-bit limbs.
#pragma once

#include <cstdint>

#include "arith.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"

namespace arith::sieve {

// Room for the square of a number of 12 digits' size class: kN of up to
// 384 bits, and (A x + B)^2 of twice the digits of its root.
inline constexpr int kWordsRoom = 16;

struct Words {
  std::uint64_t w[kWordsRoom];
  int n = 1;          // digits in use, at least one; zero is one zero digit
  bool neg = false;   // zero is never negative

  Words() { w[0] = 0; }
  explicit Words(std::uint64_t v) { w[0] = v; }

  static Words of(const word* x) {
    Words r;
    r.n = detail::gather(x, detail::magnitude_limbs(x), r.w);
    r.n = digits::normalized(r.w, r.n);
    return r;
  }
  void to(word* x) const { detail::scatter(w, detail::limbs_in(w, n), x); }

  bool is_zero() const { return n == 1 && w[0] == 0; }
  void trim() {
    n = digits::normalized(w, n);
    if (is_zero()) neg = false;
  }
  double bits() const;
};

// Compares magnitudes.
inline int cmp_abs(const Words& a, const Words& b) {
  if (a.n != b.n) return a.n > b.n ? 1 : -1;
  return digits::cmp(a.w, b.w, a.n);
}

// r = |a| + |b| or |a| - |b| (|a| >= |b|), magnitudes only; r may be a.
inline void add_abs(const Words& a, const Words& b, Words& r) {
  const Words& x = a.n >= b.n ? a : b;
  const Words& y = a.n >= b.n ? b : a;
  const std::uint64_t carry = digits::add(r.w, x.w, x.n, y.w, y.n);
  r.n = x.n;
  if (carry != 0) r.w[r.n++] = carry;
}
inline void sub_abs(const Words& a, const Words& b, Words& r) {
  digits::sub(r.w, a.w, a.n, b.w, b.n);
  r.n = a.n;
  r.trim();
}

// r = a + b, signed; r may be a or b.
inline void add(const Words& a, const Words& b, Words& r) {
  if (a.neg == b.neg) {
    const bool sign = a.neg;
    add_abs(a, b, r);
    r.neg = sign;
  } else if (cmp_abs(a, b) >= 0) {
    const bool sign = a.neg;
    sub_abs(a, b, r);
    r.neg = sign && !r.is_zero();
  } else {
    const bool sign = b.neg;
    sub_abs(b, a, r);
    r.neg = sign;
  }
}
inline void sub(const Words& a, const Words& b, Words& r) {
  Words nb = b;
  nb.neg = !b.neg && !b.is_zero();
  add(a, nb, r);
}

// r = a * m, signed m; r may be a.
inline void mul_small(const Words& a, std::int64_t m, Words& r) {
  const std::uint64_t mag = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
  const bool sign = a.neg != (m < 0);
  const std::uint64_t high = digits::mul_1(r.w, a.w, a.n, mag);
  r.n = a.n;
  if (high != 0) r.w[r.n++] = high;
  r.trim();
  r.neg = sign && !r.is_zero();
}

// r = a * b, signed; r must be neither.
inline void mul(const Words& a, const Words& b, Words& r) {
  digits::mul(r.w, a.w, a.n, b.w, b.n);
  r.n = a.n + b.n;
  r.neg = a.neg != b.neg;
  r.trim();
}

// |a| mod p for p below 2^32.
inline std::uint32_t mod_small(const Words& a, std::uint32_t p) {
  std::uint64_t r = 0;
  for (int i = a.n - 1; i >= 0; --i) {
    r = ((r << 32) | (a.w[i] >> 32)) % p;
    r = ((r << 32) | (a.w[i] & 0xFFFFFFFFu)) % p;
  }
  return static_cast<std::uint32_t>(r);
}

// a mod p as a residue 0 .. p - 1, sign included.
inline std::uint32_t residue(const Words& a, std::uint32_t p) {
  const std::uint32_t r = mod_small(a, p);
  return a.neg && r != 0 ? p - r : r;
}

// q = a / d exactly (d > 0, dividing a), sign kept; false when d does not
// divide a.
bool divide_exactly(const Words& a, const Words& d, Words& q);

}  // namespace arith::sieve
