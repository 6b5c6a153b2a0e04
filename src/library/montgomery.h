// Arithmetic modulo an odd n of at most 49 limbs in Montgomery form, on
// 64-bit digits: the modular powers and the elliptic-curve method share it.
//
// The word count K of the modulus is a template argument, so that the loops
// of the small sizes, the audit's usual ones, unroll into straight code.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "arith.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"
#include "kernel/room.h"
#include "library/long_division.h"
#include "library/montgomery_mulx.h"
#include "library/montgomery_registers.h"

namespace arith::detail {

inline constexpr int kMaxWords = kBigDigits;

// A column sum of products: a 128-bit accumulator and a count of its
// overflows, which is the third word.
struct Column {
  u128 acc = 0;
  u64 over = 0;
  void add(u64 x, u64 y) {
    const u128 p = u128{x} * y;
    acc += p;
    over += static_cast<u64>(acc < p);
  }
  void add(const Column& c) {
    acc += c.acc;
    over += c.over + static_cast<u64>(acc < c.acc);
  }
  void twice() {
    over = over << 1 | static_cast<u64>(acc >> 127);
    acc <<= 1;
  }
  u64 low() const { return static_cast<u64>(acc); }
  // Moves on to the next column: the low word is done.
  void next() {
    acc = acc >> 64 | u128{over} << 64;
    over = 0;
  }
};

// The column-wise Montgomery reduction of a product whose columns `column(i)`
// supplies (i = 0 .. 2K - 2): out = product / 2^(64K) mod n, for a product
// below n 2^(64K). The multiples of n that clear the low words are found and
// added column by column along with the product, so no product waits on the
// carries of another.
//
// Every loop of the columns runs a number of times fixed by K. Unrolled
// whole (32 covers the 25 columns of 13 words), they are straight code
// without loop control between the products, which took a fifth of the time
// of a power at 6 and 13 words; the compiler does not go that far unasked.
template <int K, class Columns>
[[gnu::always_inline]] inline void mont_columns_inline(const u64* n, u64 ninv, Columns column, u64* out) {
  u64 m[K];
  u64 r[K + 1];
  Column c;
  #pragma GCC unroll 32
  for (int i = 0; i < K; ++i) {
    c.add(column(i));
    #pragma GCC unroll 32
    for (int j = 0; j < i; ++j) c.add(m[j], n[i - j]);
    m[i] = c.low() * ninv;
    c.add(m[i], n[0]);  // the low word is now zero
    c.next();
  }
  #pragma GCC unroll 32
  for (int i = K; i < 2 * K - 1; ++i) {
    c.add(column(i));
    #pragma GCC unroll 32
    for (int j = i - K + 1; j < K; ++j) c.add(m[j], n[i - j]);
    r[i - K] = c.low();
    c.next();
  }
  r[K - 1] = c.low();
  r[K] = static_cast<u64>(c.acc >> 64);
  // The result is below 2n: one subtraction at most.
  if (r[K] != 0 || digits::cmp(r, n, K) >= 0) {
    digits::sub_n(out, r, n, K);
  } else {
    for (int j = 0; j < K; ++j) out[j] = r[j];
  }
}

template <int K, class Columns>
[[gnu::noinline]] void mont_columns_called(const u64* n, u64 ninv, Columns column, u64* out) {
  mont_columns_inline<K>(n, ninv, column, out);
}

// Up to four words a product is short enough that the call around it, the
// registers saved and restored, cost a tenth of it: written in place there.
template <int K, class Columns>
inline void mont_columns(const u64* n, u64 ninv, Columns column, u64* out) {
  if constexpr (K <= 4) {
    mont_columns_inline<K>(n, ninv, column, out);
  } else {
    mont_columns_called<K>(n, ninv, column, out);
  }
}

// out = a * b / 2^(64K) mod n, for a, b < n; out may be a or b.
template <int K>
void mont_mul(const u64* n, u64 ninv, const u64* a, const u64* b, u64* out) {
  mont_columns<K>(n, ninv, [a, b](int i) {
    Column c;
    const int first = i < K ? 0 : i - K + 1;
    const int last = i < K ? i : K - 1;
    #pragma GCC unroll 32
    for (int j = first; j <= last; ++j) c.add(a[j], b[i - j]);
    return c;
  }, out);
}

// out = a^2 / 2^(64K) mod n, for a < n; out may be a. The products of two
// different words are formed once and doubled.
template <int K>
void mont_sqr(const u64* n, u64 ninv, const u64* a, u64* out) {
  mont_columns<K>(n, ninv, [a](int i) {
    Column c;
    const int first = i < K ? 0 : i - K + 1;
    #pragma GCC unroll 32
    for (int j = first; j < i - j; ++j) c.add(a[j], a[i - j]);
    c.twice();
    if (i % 2 == 0) c.add(a[i / 2], a[i / 2]);
    return c;
  }, out);
}

// The two sets of kernels, for the code that is written once for either:
// the portable ones above and, where the processor has the instructions,
// those of montgomery_mulx.h.
struct PortableKernels {
  template <int K>
  static void mul(const u64* n, u64 ninv, const u64* a, const u64* b, u64* out) {
    mont_mul<K>(n, ninv, a, b, out);
  }
  template <int K>
  static void sqr(const u64* n, u64 ninv, const u64* a, u64* out) {
    mont_sqr<K>(n, ninv, a, out);
  }
};

#if ARITH_MULX_KERNELS
template <int K>
[[gnu::noinline]] void mont_mul_mulx_called(const u64* n, u64 ninv, const u64* a, const u64* b, u64* out) {
  mont_mul_mulx<K>(n, ninv, a, b, out);
}

template <int K>
[[gnu::noinline]] void mont_sqr_mulx_called(const u64* n, u64 ninv, const u64* a, u64* out) {
  mont_sqr_mulx<K>(n, ninv, a, out);
}

// Up to two words the portable kernels stay: their few products are held in
// registers throughout, and measured faster than the rows of MULX, whose
// chain of multipliers is as long. From 3 to 7 words the kernels that keep
// the whole sum in registers, written in place; above that the ones through
// memory, called: the call costs little beside them.
struct MulxKernels {
  template <int K>
  static void mul(const u64* n, u64 ninv, const u64* a, const u64* b, u64* out) {
    if constexpr (K <= 2) {
      mont_mul<K>(n, ninv, a, b, out);
    } else if constexpr (K <= kMostRegisterWords) {
      RegisterKernels<K>::mul(n, ninv, a, b, out);
    } else {
      mont_mul_mulx_called<K>(n, ninv, a, b, out);
    }
  }
  template <int K>
  static void sqr(const u64* n, u64 ninv, const u64* a, u64* out) {
    if constexpr (K <= 2) {
      mont_sqr<K>(n, ninv, a, out);
    } else if constexpr (K <= kMostRegisterWords) {
      RegisterKernels<K>::sqr(n, ninv, a, out);
    } else {
      mont_sqr_mulx_called<K>(n, ninv, a, out);
    }
  }
};
#endif

// A modulus with what its Montgomery products need. With R = 2^(64K) a
// residue x is held as x R mod n in K words, fully reduced.
template <int K>
struct Montgomery {
  u64 n[K];
  u64 ninv;    // -1 / n mod 2^64
  u64 one[K];  // R mod n

  // nn odd, above 1, of at most 4K limbs (and more than 4K - 4).
  explicit Montgomery(const word* nn) {
    for (int i = 0; i < K; ++i) n[i] = 0;
    gather(nn, magnitude_limbs(nn), n);
    ninv = 0 - arith::digits::inverse_of_odd(n[0]);
    if constexpr (K == 1) {
      // 2^64 mod n is (2^64 - n) mod n: one division of machine words.
      one[0] = (0 - n[0]) % n[0];
    } else {
      u64 x[K + 1];
      u64 quotient[2];
      for (int i = 0; i < K; ++i) x[i] = 0;
      x[K] = 1;
      divide_words(x, K + 1, n, K, quotient, one);
    }
  }

  // Which kernels, read once for the modulus's whole use.
  bool mulx = use_mulx_kernels;

  void mul(const u64* a, const u64* b, u64* out) const {
#if ARITH_MULX_KERNELS
    if (mulx) {
      MulxKernels::mul<K>(n, ninv, a, b, out);
      return;
    }
#endif
    mont_mul<K>(n, ninv, a, b, out);
  }
  void sqr(const u64* a, u64* out) const {
#if ARITH_MULX_KERNELS
    if (mulx) {
      MulxKernels::sqr<K>(n, ninv, a, out);
      return;
    }
#endif
    mont_sqr<K>(n, ninv, a, out);
  }

  // out = a R mod n for a of any length up to 49 limbs.
  void to_form(const word* a, u64* out) const {
    u64 x[kMaxWords + K];
    u64 quotient[kMaxWords + 1];
    for (int i = 0; i < K; ++i) x[i] = 0;
    const int na = gather(a, magnitude_limbs(a), x + K);
    divide_words(x, K + na, n, K, quotient, out);
  }

  // z = the plain value of a.
  void from_form(const u64* a, word* z) const {
    u64 unit[K] = {1};
    u64 v[K];
    mul(a, unit, v);
    scatter(v, limbs_in(v, K), z);
  }

  // out = a + b mod n and a - b mod n, for a, b < n; out may be either.
  void add(const u64* a, const u64* b, u64* out) const {
    u64 s[K];
    if (digits::add_n(s, a, b, K) != 0 || digits::cmp(s, n, K) >= 0) {
      digits::sub_n(out, s, n, K);
    } else {
      for (int j = 0; j < K; ++j) out[j] = s[j];
    }
  }

  void sub(const u64* a, const u64* b, u64* out) const {
    if (digits::sub_n(out, a, b, K) != 0) digits::add_n(out, out, n, K);
  }
};

// Code for moduli of K words is a template on K, which a call reaches
// through a table of one instance per word count: f.template operator()<K>
// (args...) for the K of a modulus of `limbs` limbs (1 to 49). f is a
// lambda without captures, `[]<int K>(...) {...}`.
template <class F, int K, class R, class... Args>
R call_for_words(Args... args) {
  return F{}.template operator()<K>(args...);
}

template <class F, class... Args>
auto with_word_count(int limbs, F, Args... args) {
  using R = decltype(F{}.template operator()<1>(args...));
  static constexpr auto table = []<int... K>(std::integer_sequence<int, K...>) {
    return std::array<R (*)(Args...), sizeof...(K)>{&call_for_words<F, K + 1, R, Args...>...};
  }(std::make_integer_sequence<int, kMaxWords>{});
  return table[static_cast<std::size_t>(digits_for(limbs) - 1)](args...);
}

// The same for code written once for either set of kernels, f being
// `[]<int K, class Kernels>(...) {...}`: the MULX kernels where the processor
// has them, else the portable ones, chosen once for the whole call.
template <class F, class Kernels>
struct WithKernels {
  template <int K, class... Args>
  auto operator()(Args... args) const {
    return F{}.template operator()<K, Kernels>(args...);
  }
};

template <class F, class... Args>
auto with_word_count_and_kernels(int limbs, F, Args... args) {
#if ARITH_MULX_KERNELS
  if (use_mulx_kernels) return with_word_count(limbs, WithKernels<F, MulxKernels>{}, args...);
#endif
  return with_word_count(limbs, WithKernels<F, PortableKernels>{}, args...);
}

}  // namespace arith::detail
