// The primality test that decides whether a factor kept in a file or
// written in a text is prime. The random bases of primTestP are drawn the
// same way in every run, so composites passing all of them can be computed
// and stored; this test has no counterexample known. Below 2^64 it is
// proven: the strong tests to the twelve prime bases up to 37 are passed by
// no composite there. Above, it is the test of Baillie, Pomerance, Selfridge
// and Wagstaff: a strong test to base 2 and a strong Lucas test with the
// parameters of Selfridge's method A, which no composite is known to pass.
// (Below 2^64 fewer bases suffice for smaller numbers; see kBaseSets.)
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limb64.h"
#include "library/montgomery.h"
#include "library/prime_list.h"
#include "library/strict_prime_test.h"

namespace arith {

namespace {

using detail::Montgomery;
using digits::u64;

// The exponent of a test as 64-bit words, read bit by bit from the top.
template <int K>
struct Bits {
  u64 w[K + 1] = {};
  int count = 0;  // the index of the top bit set, plus one
  bool at(int i) const { return ((w[i / 64] >> (i % 64)) & 1u) != 0; }
  void shift_out_zeros(int& shifted) {
    shifted = 0;
    while (!at(0)) {
      for (int j = 0; j <= K; ++j) w[j] = w[j] >> 1 | (j < K ? w[j + 1] << 63 : 0);
      ++shifted;
    }
    count = 64 * (K + 1);
    while (count > 0 && !at(count - 1)) --count;
  }
};

template <int K>
bool same(const u64* a, const u64* b) {
  return std::equal(a, a + K, b);
}

template <int K>
bool is_nought(const u64* a) {
  return std::all_of(a, a + K, [](u64 x) { return x == 0; });
}

// v R mod n for a small signed v.
template <int K>
void form_of(const Montgomery<K>& m, long v, u64* out) {
  big magnitude;
  const unsigned long size = static_cast<unsigned long>(std::labs(v));
  magnitude[0] = 4;
  magnitude[1] = static_cast<word>(size & 0xFFFF);
  magnitude[2] = static_cast<word>(size >> 16);
  if (magnitude[2] == 0) magnitude[0] = 2;
  m.to_form(magnitude, out);
  if (v < 0) {
    const u64 zero[K] = {};
    m.sub(zero, out, out);
  }
}

// x / 2 mod n, in place: a residue is halved in its form as well.
template <int K>
void halve(const Montgomery<K>& m, u64* x) {
  u64 carry = 0;
  if ((x[0] & 1u) != 0) carry = digits::add_n(x, x, m.n, K);
  for (int j = 0; j < K; ++j) x[j] = x[j] >> 1 | (j + 1 < K ? x[j + 1] << 63 : carry << 63);
}

// Whether n (odd, above the base) passes the strong test to `base`:
// with n - 1 = d 2^s and d odd, base^d = 1 or base^(d 2^r) = -1 for some
// r < s.
template <int K>
bool strong_probable_prime(const Montgomery<K>& m, const Bits<K>& d, int s, long base) {
  u64 x[K];
  u64 y[K];
  u64 minus_one[K];
  const u64 zero[K] = {};
  form_of(m, base, x);
  m.sub(zero, m.one, minus_one);
  std::copy(x, x + K, y);
  for (int i = d.count - 2; i >= 0; --i) {
    m.sqr(y, y);
    if (d.at(i)) m.mul(y, x, y);
  }
  if (same<K>(y, m.one) || same<K>(y, minus_one)) return true;
  for (int r = 1; r < s; ++r) {
    m.sqr(y, y);
    if (same<K>(y, minus_one)) return true;
    if (same<K>(y, m.one)) return false;
  }
  return false;
}

// n - 1 = d 2^s for the odd n of `m`.
template <int K>
Bits<K> odd_part_below(const Montgomery<K>& m, int& s) {
  Bits<K> d;
  std::copy(m.n, m.n + K, d.w);
  d.w[0] -= 1;  // n is odd: no borrow
  d.shift_out_zeros(s);
  return d;
}

// The Jacobi symbol (a / b) for an odd b > 0.
int jacobi(u64 a, u64 b) {
  int t = 1;
  a %= b;
  while (a != 0) {
    while ((a & 1u) == 0) {
      a >>= 1;
      if (b % 8 == 3 || b % 8 == 5) t = -t;
    }
    std::swap(a, b);
    if (a % 4 == 3 && b % 4 == 3) t = -t;
    a %= b;
  }
  return b == 1 ? t : 0;
}

// (D / n) for an odd D of at most 16 bits and an odd n, by reciprocity
// from n mod |D|.
int jacobi_of_small(long D, const word* n) {
  const u64 size = static_cast<u64>(std::labs(D));
  const bool n_is_3_mod_4 = (static_cast<uint>(n[1]) & 3u) == 3u;
  int t = jacobi(TDIV1(n, static_cast<uint>(size)), size);
  if (size % 4 == 3 && n_is_3_mod_4) t = -t;  // (|D| / n) = (n / |D|) but for this
  if (D < 0 && n_is_3_mod_4) t = -t;          // (-1 / n)
  return t;
}

bool is_square(const word* n) {
  big root;
  wide square;
  BigUnsSqrt(n, root);
  UMUL(root, root, square);
  return UCMP(square, n) == 0;
}

// The strong Lucas test of n with P = 1 and Q = (1 - D) / 4 for the D of
// Selfridge's method A, the first of 5, -7, 9, -11, ... with (D / n) = -1.
// With n + 1 = d 2^s and d odd: U_d = 0, or V_(d 2^r) = 0 for some r < s.
template <int K>
bool strong_lucas(const Montgomery<K>& m, const word* n) {
  long D = 5;
  for (int tried = 0;; ++tried) {
    const int j = jacobi_of_small(D, n);
    if (j == -1) break;
    // n is above 65536, so a common factor with D is a proper one.
    if (j == 0) return false;
    // No D has (D / n) = -1 when n is a square; others find one soon.
    if (tried == 8 && is_square(n)) return false;
    D = D > 0 ? -(D + 2) : -D + 2;
    if (std::labs(D) > 0xFFFF) return false;
  }
  const long Q = (1 - D) / 4;

  Bits<K> d;
  std::copy(m.n, m.n + K, d.w);
  d.w[K] = digits::add_1(d.w, d.w, K, 1);
  int s = 0;
  d.shift_out_zeros(s);

  u64 dd[K];
  u64 q[K];
  form_of(m, D, dd);
  form_of(m, Q, q);
  u64 u[K] = {};
  u64 v[K] = {};
  u64 qk[K] = {};
  u64 t[K] = {};
  std::copy(m.one, m.one + K, u);  // U_1 = 1
  std::copy(m.one, m.one + K, v);  // V_1 = P = 1
  std::copy(q, q + K, qk);         // Q^1
  for (int i = d.count - 2; i >= 0; --i) {
    // From k to 2k: U_2k = U_k V_k, V_2k = V_k^2 - 2 Q^k.
    m.mul(u, v, u);
    m.sqr(v, v);
    m.add(qk, qk, t);
    m.sub(v, t, v);
    m.sqr(qk, qk);
    if (d.at(i)) {
      // From k to k + 1: U = (P U + V) / 2, V = (D U + P V) / 2.
      m.mul(dd, u, t);
      m.add(u, v, u);
      halve(m, u);
      m.add(t, v, v);
      halve(m, v);
      m.mul(qk, q, qk);
    }
  }
  if (is_nought<K>(u) || is_nought<K>(v)) return true;
  for (int r = 1; r < s; ++r) {
    m.sqr(v, v);
    m.add(qk, qk, t);
    m.sub(v, t, v);
    if (is_nought<K>(v)) return true;
    m.sqr(qk, qk);
  }
  return false;
}

// The strong tests that no composite below a bound passes: the smallest
// strong pseudoprime to all of the bases is the bound (Jaeschke for 2, 7
// and 61; for the first prime bases the smallest such numbers 3474749660383,
// 341550071728321, 3825123056546413051 and, above 2^64, 318665857834031151167461).
// A record of two limbs, the most common size after one, takes 3 tests of
// the 12 that every number below 2^64 would need.
struct BaseSet {
  u64 below;
  std::initializer_list<long> bases;
};
const BaseSet kBaseSets[] = {
    {4759123141u, {2, 7, 61}},
    {3474749660383u, {2, 3, 5, 7, 11, 13}},
    {341550071728321u, {2, 3, 5, 7, 11, 13, 17}},
    {3825123056546413051u, {2, 3, 5, 7, 11, 13, 17, 19, 23}},
    {~u64{0}, {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}},
};

bool below_2_64_prime(const word* n) {
  const Montgomery<1> m(n);
  int s = 0;
  const Bits<1> d = odd_part_below(m, s);
  const BaseSet* set = kBaseSets;
  while (m.n[0] >= set->below) ++set;
  for (long base : set->bases)
    if (!strong_probable_prime(m, d, s, base)) return false;
  return true;
}

template <int K>
bool baillie_psw_prime(const word* n) {
  const Montgomery<K> m(n);
  int s = 0;
  const Bits<K> d = odd_part_below(m, s);
  return strong_probable_prime(m, d, s, 2) && strong_lucas(m, n);
}

}  // namespace

bool detail::strong_lucas_probable_prime(const word* n) {
  return with_word_count(detail::magnitude_limbs(n), []<int K>(const word* x) { return strong_lucas(Montgomery<K>(x), x); },
                         n);
}

int is_prime(const word* n) {
  ARITH_EXPECT(contract::magnitude(n));
  const int limbs = detail::magnitude_limbs(n);
  if (limbs == 1) {
    const uint v = static_cast<uint>(n[1]);
    return std::binary_search(detail::kPrimeList.begin(), detail::kPrimeList.end(), v) ? 1 : 0;
  }
  if ((static_cast<uint>(n[1]) & 1u) == 0) return 0;
  // Above 65536: a prime below 38 that divides n makes it composite, and the
  // strong tests need bases below n.
  for (uint p : {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37})
    if (TDIV1(n, p) == 0) return 0;
  if (limbs <= 4) return below_2_64_prime(n) ? 1 : 0;
  return detail::with_word_count(
             limbs, []<int K>(const word* x) { return baillie_psw_prime<K>(x); }, n)
             ? 1
             : 0;
}

}  // namespace arith
