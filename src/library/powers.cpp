// Powers, modular powers and the greatest common divisor of magnitudes.
//
// A modular power with an odd modulus is computed in Montgomery form on 64-bit
// digits with a sliding window over the exponent; an even modulus takes the
// plain square-and-multiply with a long division after every product. Both
// give a^q mod n fully reduced for q >= 1, so the choice is invisible. The
// Montgomery products are the MULX kernels where the processor has them,
// else the portable ones; the choice is made once per power, by the table
// of powers taken, and gives the same words either way.
#include <bit>
#include <cstdint>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"
#include "kernel/room.h"
#include "library/long_division.h"
#include "library/montgomery.h"

namespace arith {

namespace {

using detail::kMaxWords;
using detail::Montgomery;
using detail::u64;

bool low_bit_set(const word* x) { return (static_cast<uint>(x[1]) & 1u) != 0; }

// Products by a digit c < 2^63 modulo n of K words, each reduced by one step
// of long division. The product is below c n, so its quotient by n is below
// c: estimated from the top two digits of the product by the top digit of n,
// as both would stand normalised (without shifting either), it is at most
// one too large, which the step's one add-back mends.
template <int K>
class DigitProducts {
 public:
  explicit DigitProducts(const u64* n) : n_(n), s_(std::countl_zero(n[K - 1])), top_(shifted(n, K - 1)) {}

  // acc = acc * c mod n, for acc < n.
  void times(u64* acc, u64 c) const {
    u64 t[K + 1];
    t[K] = digits::mul_1(t, acc, K, c);
    // The shifted top digit of the product is below 2^63, so below top_.d.
    u64 rem;
    const u64 qhat = digits::divide(shifted(t, K), shifted(t, K - 1), top_, rem);
    digits::subtract_multiple(t, n_, K, qhat);
    for (int j = 0; j < K; ++j) acc[j] = t[j];
  }

 private:
  // Digit i of x shifted left by s_, with the bits that come up from below.
  u64 shifted(const u64* x, int i) const {
    const u64 below = i > 0 && s_ != 0 ? x[i - 1] >> (64 - s_) : 0;
    return x[i] << s_ | below;
  }

  const u64* n_;
  int s_;
  digits::Divisor top_;
};

// The exponent's bits, from the top.
struct Exponent {
  const word* q;
  int nq;
  int bits;
  explicit Exponent(const word* e) : q(e), nq(detail::magnitude_limbs(q)) {
    bits = 16 * (nq - 1) + (16 - std::countl_zero(static_cast<uint>(q[nq])));
  }
  unsigned bit(int i) const { return (static_cast<uint>(q[1 + i / 16]) >> (i % 16)) & 1u; }
  // Bits i down to l as a number, for i - l below 16: from the limb of bit l
  // and the one above it, if there is one.
  unsigned value(int i, int l) const {
    const int limb = l / 16;
    const unsigned above = limb + 1 < nq ? unsigned{static_cast<uint>(q[2 + limb])} << 16 : 0u;
    const unsigned pair = above | static_cast<uint>(q[1 + limb]);
    return (pair >> (l % 16)) & ((1u << (i - l + 1)) - 1u);
  }
};

// Bases of one limb below 512 have every power up to the seventh in one
// digit below 2^63. Their powers go three bits of the exponent at a time:
// three squares, then a product by the digit base^value, which costs a
// product by one digit and one division step instead of a full product. For
// a modulus of one word a full product costs no more than that, and the
// reciprocal of the division step would cost more than it saves.
constexpr unsigned kSmallBaseLimit = 512;
constexpr int kSmallBaseWindow = 3;

bool small_base(const word* a) {
  return detail::magnitude_limbs(a) == 1 && static_cast<uint>(a[1]) < kSmallBaseLimit;
}

// acc = base^q in Montgomery form for a base below 512, three exponent bits
// at a time; acc is one (R mod n) on entry.
template <int K, class Kernels>
void small_base_walk(const u64* n, u64 ninv, uint base, const Exponent& e, u64* acc) {
  const DigitProducts<K> products(n);
  u64 power[1 << kSmallBaseWindow] = {1};
  for (int v = 1; v < (1 << kSmallBaseWindow); ++v) power[v] = power[v - 1] * base;
  for (int i = e.bits - 1; i >= 0; i -= kSmallBaseWindow) {
    const int l = i - kSmallBaseWindow + 1 < 0 ? 0 : i - kSmallBaseWindow + 1;
    // In the first window acc is one, so its squares are skipped.
    if (i != e.bits - 1)
      for (int t = i; t >= l; --t) Kernels::template sqr<K>(n, ninv, acc, acc);
    const unsigned v = e.value(i, l);
    if (v != 0) products.times(acc, power[v]);
  }
}

// acc = a^q in Montgomery form by a sliding window of w bits over the odd
// powers a^1, a^3, ..., a^(2^w - 1), each held as a^k R mod n. x holds K
// zero words with room above them for a.
template <int K, class Kernels>
void window_walk(const u64* n, u64 ninv, const word* a, const Exponent& e, u64* x, u64* acc) {
  u64 quotient[kMaxWords + 1];
  const int na = detail::gather(a, detail::magnitude_limbs(a), x + K);
  u64 g[16][K];
  if (K == 1 && na == 1) {
    // a 2^64 mod n of one word: one division of a double word, without the
    // general long division's set-up.
    digits::divide_two_by_one(x[1] % n[0], 0, n[0], g[0][0]);
  } else {
    detail::divide_words(x, K + na, n, K, quotient, g[0]);
  }
  const int bits = e.bits;
  const int w = bits <= 8 ? 1 : bits <= 40 ? 2 : bits <= 140 ? 3 : bits <= 450 ? 4 : 5;
  if (w > 1) {
    u64 b2[K];
    Kernels::template sqr<K>(n, ninv, g[0], b2);
    for (int i = 1; i < (1 << (w - 1)); ++i) Kernels::template mul<K>(n, ninv, g[i - 1], b2, g[i]);
  }
  for (int i = bits - 1; i >= 0;) {
    if (e.bit(i) == 0) {
      Kernels::template sqr<K>(n, ninv, acc, acc);
      --i;
      continue;
    }
    int l = i - w + 1 < 0 ? 0 : i - w + 1;
    while (e.bit(l) == 0) ++l;
    const unsigned value = e.value(i, l);
    if (i == bits - 1) {
      // The first window: acc is one, so its squares are skipped.
      for (int j = 0; j < K; ++j) acc[j] = g[value >> 1][j];
    } else {
      for (int t = i; t >= l; --t) Kernels::template sqr<K>(n, ninv, acc, acc);
      Kernels::template mul<K>(n, ninv, acc, g[value >> 1], acc);
    }
    i = l - 1;
  }
}

// a^q mod nn for odd nn > 1 of K words, q > 0.
template <int K, class Kernels>
void power_montgomery(const word* a, const word* q, const word* nn, word* yy) {
  const Montgomery<K> m(nn);
  u64 acc[K];
  for (int j = 0; j < K; ++j) acc[j] = m.one[j];
  const Exponent e(q);
  if (K > 1 && small_base(a)) {
    small_base_walk<K, Kernels>(m.n, m.ninv, static_cast<uint>(a[1]), e, acc);
  } else {
    u64 x[kMaxWords + K];
    for (int i = 0; i < K; ++i) x[i] = 0;
    window_walk<K, Kernels>(m.n, m.ninv, a, e, x, acc);
  }
  // Out of Montgomery form by the kernels of the walk, not those `m` reads.
  u64 unit[K] = {1};
  Kernels::template mul<K>(m.n, m.ninv, acc, unit, acc);
  detail::scatter(acc, detail::limbs_in(acc, K), yy);
}

// y = a^q by squares and products from the low bit of q up, each product
// put back into its number by keep(product, number): copied for a plain
// power, reduced for a modular one.
template <class Keep>
void square_and_multiply(const word* a, const word* q, word* y, Keep keep) {
  wide x;
  wide w;
  wider product;
  UMOV(one, y);
  UMOV(a, x);
  UMOV(q, w);
  for (;;) {
    if (low_bit_set(w)) {
      UMUL(x, y, product);
      keep(product, y);
    }
    shiftright(w, 1);
    // No square after the top bit: it would be the only value larger than
    // the result, and could overflow where the result does not.
    if (UCMP(w, zero) == 0) return;
    UMUL(x, x, product);
    keep(product, x);
  }
}

void power_by_division(const word* a, const word* q, const word* n, word* yy) {
  wide y;
  wide qh;
  // The base is not reduced first: the first product or square is, and a
  // product of two `big` values fits the dividend of udiv.
  square_and_multiply(a, q, y, [&](const word* product, word* to) { udiv(product, n, qh, to); });
  UMOV(y, yy);
}

}  // namespace

void upow(const word* a, const word* q, word* y) {
  ARITH_EXPECT(contract::magnitude(a) && contract::magnitude(q) && y != a && y != q);
  square_and_multiply(a, q, y, [](const word* product, word* to) { UMOV(product, to); });
}

void upowmod(const word* a, const word* q, const word* n, word* yy) {
  ARITH_EXPECT(contract::magnitude(a) && contract::magnitude(q) && contract::magnitude(n) && !is_zero(n));
  if (UCMP(q, zero) == 0) {
    // No product is formed, so nothing is reduced, not even by n = 1.
    UMOV(one, yy);
    return;
  }
  if (UCMP(n, one) == 0) {
    UMOV(zero, yy);
    return;
  }
  if (low_bit_set(n) && detail::magnitude_limbs(n) <= kBigLimbs && detail::magnitude_limbs(a) <= kBigLimbs) {
    detail::with_word_count_and_kernels(
        detail::magnitude_limbs(n),
        []<int K, class Kernels>(auto... args) { power_montgomery<K, Kernels>(args...); }, a, q, n, yy);
    return;
  }
  power_by_division(a, q, n, yy);
}

void ueuclid(const word* aa, const word* bb, word* cc) {
  ARITH_EXPECT(contract::magnitude(aa) && contract::magnitude(bb));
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
