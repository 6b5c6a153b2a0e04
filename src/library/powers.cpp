// Powers, modular powers and the greatest common divisor of magnitudes.
//
// A modular power with an odd modulus is computed in Montgomery form on 64-bit
// digits with a sliding window over the exponent; an even modulus takes the
// plain square-and-multiply with a long division after every product. Both
// give a^q mod n fully reduced for q >= 1, so the choice is invisible.
#include <bit>
#include <cstdint>

#include "arith.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"

namespace arith {

namespace {

using detail::u128;
using detail::u64;

bool low_bit_set(const word* x) { return (static_cast<uint>(x[1]) & 1u) != 0; }

// --- Montgomery arithmetic modulo an odd n of at most 49 limbs --------------

constexpr int kMaxWords = 13;  // 49 limbs

struct Montgomery {
  int k = 0;           // words of the modulus
  u64 n[kMaxWords]{};  // the modulus
  u64 ninv = 0;        // -1 / n mod 2^64
};

using Residue = u64[kMaxWords];

// out = a * b / 2^(64k) mod n, for a, b < n; out may be a or b.
void mont_mul(const Montgomery& m, const u64* a, const u64* b, u64* out) {
  const int k = m.k;
  u64 t[kMaxWords + 2] = {};
  for (int i = 0; i < k; ++i) {
    const u64 bi = b[i];
    u64 c = 0;
    for (int j = 0; j < k; ++j) {
      const u128 v = u128{a[j]} * bi + t[j] + c;
      t[j] = static_cast<u64>(v);
      c = static_cast<u64>(v >> 64);
    }
    u128 v = u128{t[k]} + c;
    t[k] = static_cast<u64>(v);
    t[k + 1] = static_cast<u64>(v >> 64);
    // Add the multiple of n that clears the low word, and drop that word.
    const u64 f = t[0] * m.ninv;
    v = u128{f} * m.n[0] + t[0];
    c = static_cast<u64>(v >> 64);
    for (int j = 1; j < k; ++j) {
      v = u128{f} * m.n[j] + t[j] + c;
      t[j - 1] = static_cast<u64>(v);
      c = static_cast<u64>(v >> 64);
    }
    v = u128{t[k]} + c;
    t[k - 1] = static_cast<u64>(v);
    t[k] = t[k + 1] + static_cast<u64>(v >> 64);
  }
  // t < 2n: one subtraction at most.
  bool subtract = t[k] != 0;
  if (!subtract) {
    subtract = true;
    for (int j = k - 1; j >= 0; --j) {
      if (t[j] != m.n[j]) {
        subtract = t[j] > m.n[j];
        break;
      }
    }
  }
  if (subtract) {
    u64 borrow = 0;
    for (int j = 0; j < k; ++j) {
      const u64 d = t[j] - m.n[j];
      const u64 o = d - borrow;
      borrow = static_cast<u64>(t[j] < m.n[j]) | static_cast<u64>(d < borrow);
      t[j] = o;
    }
  }
  for (int j = 0; j < k; ++j) out[j] = t[j];
}

// x mod n into k words, x a number of at most 98 limbs.
void residue_of(const word* x, const word* nn, int k, u64* out) {
  wide qh;
  wide rm;
  udiv(x, nn, qh, rm);
  for (int j = 0; j < k; ++j) out[j] = 0;
  detail::gather(rm, detail::limb_count(rm), out);
}

void power_montgomery(const word* a, const word* q, const word* nn, word* yy) {
  Montgomery m;
  const int nl = detail::limb_count(nn);
  m.k = detail::gather(nn, nl, m.n);
  // Newton's iteration doubles the correct low bits of the inverse: 5, 10,
  // 20, 40, 80.
  u64 inv = (3 * m.n[0]) ^ 2;
  for (int i = 0; i < 4; ++i) inv *= 2 - m.n[0] * inv;
  m.ninv = 0 - inv;

  // R = 2^(64k): R mod n is one in Montgomery form, R^2 mod n turns a
  // residue into it.
  wide big_r;
  const int r_limbs = 4 * m.k + 1;
  for (int i = 1; i < r_limbs; ++i) big_r[i] = 0;
  big_r[r_limbs] = 1;
  big_r[0] = static_cast<word>(2 * r_limbs);
  Residue one_m;
  residue_of(big_r, nn, m.k, one_m);
  wide one_r;
  detail::scatter(one_m, detail::limbs_in(one_m, m.k), one_r);
  wider sq;
  UMUL(one_r, one_r, sq);
  Residue r2;
  residue_of(sq, nn, m.k, r2);

  Residue base;
  residue_of(a, nn, m.k, base);
  mont_mul(m, base, r2, base);

  // Odd powers base^1, base^3, ..., base^(2^w - 1) for a window of w bits.
  const int nq = detail::limb_count(q);
  const int bits = 16 * (nq - 1) + (16 - std::countl_zero(static_cast<uint>(q[nq])));
  const int w = bits <= 8 ? 1 : bits <= 40 ? 2 : bits <= 140 ? 3 : bits <= 450 ? 4 : 5;
  Residue g[16];
  for (int j = 0; j < m.k; ++j) g[0][j] = base[j];
  if (w > 1) {
    Residue b2;
    mont_mul(m, base, base, b2);
    for (int i = 1; i < (1 << (w - 1)); ++i) mont_mul(m, g[i - 1], b2, g[i]);
  }
  auto bit = [q](int i) { return (static_cast<uint>(q[1 + i / 16]) >> (i % 16)) & 1u; };

  Residue acc{};
  bool started = false;
  for (int i = bits - 1; i >= 0;) {
    if (bit(i) == 0) {
      mont_mul(m, acc, acc, acc);
      --i;
      continue;
    }
    int l = i - w + 1 < 0 ? 0 : i - w + 1;
    while (bit(l) == 0) ++l;
    unsigned value = 0;
    for (int t = i; t >= l; --t) value = value << 1 | bit(t);
    if (started) {
      for (int t = i; t >= l; --t) mont_mul(m, acc, acc, acc);
      mont_mul(m, acc, g[value >> 1], acc);
    } else {
      for (int j = 0; j < m.k; ++j) acc[j] = g[value >> 1][j];
      started = true;
    }
    i = l - 1;
  }

  // Out of Montgomery form: a product with 1.
  Residue unit{};
  unit[0] = 1;
  mont_mul(m, acc, unit, acc);
  detail::scatter(acc, detail::limbs_in(acc, m.k), yy);
}

void power_by_division(const word* a, const word* q, const word* n, word* yy) {
  wide x;
  wide w;
  wide y;
  wide qh;
  wider yh;
  UMOV(one, y);
  // The base is not reduced first: the first product or square is, and a
  // product of two `big` values fits both yh and the dividend of udiv.
  UMOV(a, x);
  UMOV(q, w);
  for (bool done = false; !done;) {
    if (low_bit_set(w)) {
      UMUL(x, y, yh);
      udiv(yh, n, qh, y);
    }
    shiftright(w, 1);
    if (UCMP(w, zero) == 0) {
      done = true;
    } else {
      UMUL(x, x, yh);
      udiv(yh, n, qh, x);
    }
  }
  UMOV(y, yy);
}

}  // namespace

void upow(const word* a, const word* q, word* y) {
  wide x;
  wide w;
  wide yh;
  UMOV(one, y);
  UMOV(a, x);
  UMOV(q, w);
  for (bool done = false; !done;) {
    if (low_bit_set(w)) {
      UMUL(x, y, yh);
      UMOV(yh, y);
    }
    shiftright(w, 1);
    // No square after the top bit: it would be the only value larger than
    // the result, and could overflow where the result does not.
    if (UCMP(w, zero) == 0) {
      done = true;
    } else {
      UMUL(x, x, yh);
      UMOV(yh, x);
    }
  }
}

void upowmod(const word* a, const word* q, const word* n, word* yy) {
  if (UCMP(q, zero) == 0) {
    // No product is formed, so nothing is reduced, not even by n = 1.
    UMOV(one, yy);
    return;
  }
  if (UCMP(n, one) == 0) {
    UMOV(zero, yy);
    return;
  }
  if (low_bit_set(n) && detail::limb_count(n) <= kBigLimbs && detail::limb_count(a) <= kBigLimbs) {
    power_montgomery(a, q, n, yy);
    return;
  }
  power_by_division(a, q, n, yy);
}

void ueuclid(const word* aa, const word* bb, word* cc) {
  wide a;
  wide b;
  wide t;
  wide q;
  UMOV(aa, a);
  UMOV(bb, b);
  if (UCMP(a, b) < 0) {
    UMOV(a, t);
    UMOV(b, a);
    UMOV(t, b);
  }
  while (UCMP(b, zero) != 0) {
    udiv(a, b, q, t);
    UMOV(b, a);
    UMOV(t, b);
  }
  UMOV(a, cc);
}

}  // namespace arith
