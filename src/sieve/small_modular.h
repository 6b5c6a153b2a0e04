// Arithmetic modulo the sieve's small primes (below 2^32) and on the 64-bit
// cofactors that the large-prime variations split: plain machine integers,
// never the library's numbers.
#pragma once

#include <cstdint>

namespace arith::sieve {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// p below 2^32, so a product of two residues fits a word.
inline u32 mulmod(u32 a, u32 b, u32 p) { return static_cast<u32>(u64{a} * b % p); }

inline u32 powmod(u32 a, u64 e, u32 p) {
  u32 r = 1 % p;
  for (; e != 0; e >>= 1, a = mulmod(a, a, p))
    if ((e & 1) != 0) r = mulmod(r, a, p);
  return r;
}

// a^-1 mod p for a not divisible by p (p need not be prime, only coprime).
inline u32 inverse_mod(u32 a, u32 p) {
  std::int64_t r0 = p, r1 = a % p, s0 = 0, s1 = 1;
  while (r1 != 0) {
    const std::int64_t t = r0 / r1;
    const std::int64_t r2 = r0 - t * r1;
    r0 = r1;
    r1 = r2;
    const std::int64_t s2 = s0 - t * s1;
    s0 = s1;
    s1 = s2;
  }
  if (s0 < 0) s0 += p;
  return static_cast<u32>(s0);
}

// x with x^2 = a mod the odd prime p, for a quadratic residue a (Tonelli and
// Shanks); 0 for a = 0.
inline u32 sqrt_mod(u32 a, u32 p) {
  a %= p;
  if (a == 0) return 0;
  if (p % 4 == 3) return powmod(a, (p + 1) / 4, p);
  u32 q = p - 1;
  int s = 0;
  while ((q & 1) == 0) {
    q >>= 1;
    ++s;
  }
  u32 z = 2;
  while (powmod(z, (p - 1) / 2, p) != p - 1) ++z;
  u32 c = powmod(z, q, p);
  u32 r = powmod(a, (q + 1) / 2, p);
  u32 t = powmod(a, q, p);
  int m = s;
  while (t != 1) {
    int i = 0;
    for (u32 tt = t; tt != 1; tt = mulmod(tt, tt, p)) ++i;
    u32 b = c;
    for (int j = 0; j < m - i - 1; ++j) b = mulmod(b, b, p);
    r = mulmod(r, b, p);
    c = mulmod(b, b, p);
    t = mulmod(t, c, p);
    m = i;
  }
  return r;
}

// Legendre symbol (a / p) for the odd prime p: 1, -1, or 0 when p divides a.
inline int legendre(u32 a, u32 p) {
  a %= p;
  if (a == 0) return 0;
  return powmod(a, (p - 1) / 2, p) == 1 ? 1 : -1;
}

// Montgomery arithmetic modulo an odd 64-bit m, for the cofactors.
struct Mont64 {
  u64 m;
  u64 minv;  // -1 / m mod 2^64
  u64 one;   // 2^64 mod m

  explicit Mont64(u64 modulus) : m(modulus) {
    u64 inv = (3 * m) ^ 2;
    for (int bits = 5; bits < 64; bits *= 2) inv *= 2 - m * inv;
    minv = 0 - inv;
    one = (0 - m) % m;
  }
  u64 reduce(u128 t) const {
    const u64 q = static_cast<u64>(t) * minv;
    const u128 s = t + u128{q} * m;
    // s may have overflowed 128 bits only if t + q m >= 2^128, not for m < 2^63.
    u64 r = static_cast<u64>(s >> 64);
    const bool carry = s < t;
    if (carry || r >= m) r -= m;
    return r;
  }
  u64 mul(u64 a, u64 b) const { return reduce(u128{a} * b); }
  u64 to(u64 a) const { return static_cast<u64>((u128{a % m} << 64) % m); }
  u64 add(u64 a, u64 b) const {
    const u64 s = a + b;
    return (s < a || s >= m) ? s - m : s;
  }
  u64 sub(u64 a, u64 b) const { return a >= b ? a - b : a - b + m; }
};

inline u64 gcd64(u64 a, u64 b) {
  while (b != 0) {
    const u64 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Whether n (any 64-bit value) is prime: strong tests to the first twelve
// prime bases, which decide every n below 3.3 * 10^24.
inline bool is_prime64(u64 n) {
  if (n < 2) return false;
  static constexpr u32 kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  for (u32 b : kBases) {
    if (n == b) return true;
    if (n % b == 0) return false;
  }
  const Mont64 mo(n);
  u64 d = n - 1;
  int s = 0;
  while ((d & 1) == 0) {
    d >>= 1;
    ++s;
  }
  const u64 minus_one = mo.sub(0, mo.one);
  for (u32 b : kBases) {
    u64 x = mo.one;
    u64 base = mo.to(b);
    for (u64 e = d; e != 0; e >>= 1, base = mo.mul(base, base))
      if ((e & 1) != 0) x = mo.mul(x, base);
    if (x == mo.one || x == minus_one) continue;
    bool witness = true;
    for (int i = 1; i < s && witness; ++i) {
      x = mo.mul(x, x);
      if (x == minus_one) witness = false;
    }
    if (witness) return false;
  }
  return true;
}

// A proper divisor of the odd composite n < 2^63 by Brent's variant of
// Pollard's rho, or 0 when none turned up within its steps.
inline u64 rho64(u64 n) {
  const Mont64 mo(n);
  for (u64 c = 1; c < 20; ++c) {
    const u64 cm = mo.to(c);
    u64 y = mo.to(2), x = y, ys = y, q = mo.one, g = 1;
    for (u64 r = 1; g == 1 && r < (u64{1} << 22); r <<= 1) {
      x = y;
      for (u64 i = 0; i < r; ++i) y = mo.add(mo.mul(y, y), cm);
      for (u64 k = 0; k < r && g == 1; k += 64) {
        ys = y;
        const u64 steps = r - k < 64 ? r - k : 64;
        for (u64 i = 0; i < steps; ++i) {
          y = mo.add(mo.mul(y, y), cm);
          q = mo.mul(q, x > y ? x - y : y - x);
        }
        g = gcd64(q, n);
      }
    }
    if (g == n) {
      // The batch overshot: step again one at a time from its start.
      do {
        ys = mo.add(mo.mul(ys, ys), cm);
        g = gcd64(x > ys ? x - ys : ys - x, n);
      } while (g == 1);
    }
    if (g != 1 && g != n) return g;
  }
  return 0;
}

}  // namespace arith::sieve
