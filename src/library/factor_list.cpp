// Factor lists: building them by division, the divisor sum, and printing.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/room.h"
#include "library/environment.h"
#include "library/long_division.h"

namespace arith {

namespace {

using detail::u128;
using detail::u64;

constexpr int kFactorWords = detail::kBigDigits;
constexpr int kSumWords = detail::kWideDigits;     // and the carry of the one added
constexpr int kProductWords = detail::kWiderDigits;

// x = x * y in place; x has room for `words` + ny words, and y is not x.
void multiply_in_place(u64* x, int& words, const u64* y, int ny) {
  if (ny == 1) {
    x[words] = digits::mul_1(x, x, words, y[0]);
    words = digits::normalized(x, words + 1);
    return;
  }
  u64 z[kProductWords + kSumWords];
  digits::mul(z, x, words, y, ny);
  words = digits::normalized(z, words + ny);
  std::copy(z, z + words, x);
}

// 1 + p + ... + p^a by Horner's rule, when it fits one word; else 0.
u64 one_word_sum(u64 p, int a) {
  u64 sum = 1;
  for (int j = 1; j <= a; ++j) {
    const u128 next = u128{sum} * p + 1;
    if (static_cast<u64>(next >> 64) != 0) return 0;
    sum = static_cast<u64>(next);
  }
  return sum;
}

bool is_one(const u64* x, int words) { return words == 1 && x[0] == 1; }

// Divides x (normalised, not zero) by d (normalised, at least 2) for as long
// as d divides it and it is not 1, all in 64-bit digits, without going back
// to limbs between the divisions; returns how often. Each quotient is
// written to the other of x and spare, which then change places, so x is
// where the result stands. The primes of one word, which are most of what
// the walk divides by, go without a division at all.
int divide_out(u64*& x, u64*& spare, int& nx, const u64* d, int nd) {
  if (nd == 1 && d[0] == 2) {
    // As often as there are zero bits at the bottom.
    int words = 0;
    while (x[words] == 0) ++words;
    const int bits = std::countr_zero(x[words]);
    for (int i = words; i < nx; ++i) {
      const u64 above = i + 1 < nx ? x[i + 1] : 0;
      x[i - words] = bits == 0 ? x[i] : x[i] >> bits | above << (64 - bits);
    }
    nx = digits::normalized(x, nx - words);
    return 64 * words + bits;
  }

  int times = 0;
  if (nd == 1 && (d[0] & 1) != 0) {
    const u64 inverse = digits::inverse_of_odd(d[0]);
    while (!is_one(x, nx) && digits::divide_exactly_1(spare, x, nx, d[0], inverse) == 0) {
      nx = digits::normalized(spare, nx);
      std::swap(x, spare);
      ++times;
    }
    return times;
  }
  u64 remainder[kFactorWords];
  while (!is_one(x, nx) && nx >= nd) {
    // Below d or d itself, as a stored factor's quotient and the last factor
    // mostly are: no division needed.
    const int order = nx == nd ? digits::cmp(x, d, nd) : 1;
    if (order < 0) break;
    if (order == 0) {
      x[0] = 1;
      nx = 1;
      return times + 1;
    }
    detail::divide_words(x, nx, d, nd, spare, remainder);
    if (digits::normalized(remainder, nd) != 1 || remainder[0] != 0) break;
    nx = digits::normalized(spare, nx - nd + 1);
    std::swap(x, spare);
    ++times;
  }
  return times;
}

// Appends f with exponent 0 at *q; returns its index.
int new_entry(const word* f, big* p, int* alfa, int* q) {
  const int at = (*q)++;
  alfa[at] = 0;
  detail::copy_words(f, p[at], 0, limb_count(f) + 1);
  return at;
}

}  // namespace

void reduce(word* f, word* n, word* sr, big* p, int* alfa, int* q) {
  ARITH_EXPECT(contract::magnitude(f, kBigLimbs) && contract::magnitude(n, kBigLimbs) && *q >= 0);
  const int at = *q;
  reduce_without_root(f, n, p, alfa, q);
  // Only the root of what is left is ever seen, so it is taken once, not
  // after every division.
  if (alfa[at] != 0) BigUnsSqrt(n, sr);
}

void reduce_without_root(word* f, word* n, big* p, int* alfa, int* q, const word* quotient) {
  ARITH_EXPECT(contract::magnitude(f, kBigLimbs) && contract::magnitude(n, kBigLimbs) && *q >= 0 &&
               (quotient == nullptr || contract::magnitude(quotient, kBigLimbs)));
  const int at = new_entry(f, p, alfa, q);
  // A factor below 2 or a number of 0 would divide for ever (or by zero);
  // such a pair is recorded with exponent 0 and nothing else changes.
  if ((f[0] == 2 && static_cast<uint>(f[1]) < 2) || is_zero(n)) return;

  // Both are read before n is written: f may be n.
  u64 d[kFactorWords];
  u64 first[kFactorWords];
  u64 second[kFactorWords];
  u64* x = first;
  u64* spare = second;
  const int nd = detail::gather(f, limb_count(f), d);
  const word* from = quotient != nullptr ? quotient : n;
  int nx = detail::gather(from, limb_count(from), x);
  alfa[at] = (quotient != nullptr ? 1 : 0) + divide_out(x, spare, nx, d, nd);
  if (alfa[at] == 0) return;
  detail::scatter(x, detail::limbs_in(x, nx), n);
  if (is_one(x, nx)) detail::copy_words(one, f, 0, 2);
}

void reduce_small_primes(std::uint64_t divisors, word* n, big* p, int* alfa, int* q) {
  ARITH_EXPECT(contract::magnitude(n, kBigLimbs) && *q >= 0 && divisors >> kSmallPrimeCount == 0);
  if (divisors == 0) return;
  u64 first[kFactorWords];
  u64 second[kFactorWords];
  u64* x = first;
  u64* spare = second;
  int nx = detail::gather(n, limb_count(n), x);
  const bool nothing_divides = is_zero(n);
  for (; divisors != 0; divisors &= divisors - 1) {
    word f[2];
    uint_to_number(pt[std::countr_zero(divisors)], f);
    const int at = new_entry(f, p, alfa, q);
    const u64 d = static_cast<uint>(f[1]);
    if (!nothing_divides) alfa[at] = divide_out(x, spare, nx, &d, 1);
  }
  if (!nothing_divides) detail::scatter(x, detail::limbs_in(x, nx), n);
}

void sumdiv(const word* n, const big* pp, const int* aa, const int* c, word* s) {
  ARITH_EXPECT(contract::magnitude(n, kBigLimbs) && *c >= 0);
  // Each geometric sum is below 2 p^a, so the product of the sums is below
  // 2^k n for k entries with a non-zero exponent, and k <= 783 when the list
  // describes n < 2^784: 98 limbs at most. The room below is that of scratch
  // numbers of 99 limbs for a sum and 199 for the product, as a product in
  // limbs would need; the work is done on 64-bit words, because the many
  // small products of a term cost more in calls than in arithmetic.
  u64 prod[kProductWords];
  prod[0] = 1;
  int prod_words = 1;
  // The sums of one word are multiplied together while that fits one word,
  // and only then into the product: most of a term's factors are small.
  u64 pending = 1;
  for (int i = 0; i < *c; ++i) {
    if (aa[i] <= 0) continue;
    u64 p[kFactorWords];
    const int p_words = detail::gather(pp[i], limb_count(pp[i]), p);
    if (p_words == 1) {
      const u64 sum = one_word_sum(p[0], aa[i]);
      if (sum != 0) {
        const u128 both = u128{pending} * sum;
        if (static_cast<u64>(both >> 64) != 0) {
          multiply_in_place(prod, prod_words, &pending, 1);
          pending = sum;
        } else {
          pending = static_cast<u64>(both);
        }
        continue;
      }
    }
    // 1 + p + ... + p^a by Horner's rule: a products by p, each plus one.
    u64 sum[kSumWords + kFactorWords];
    sum[0] = 1;
    int sum_words = 1;
    for (int j = 1; j <= aa[i]; ++j) {
      multiply_in_place(sum, sum_words, p, p_words);
      if (digits::add_1(sum, sum, sum_words, 1) != 0) sum[sum_words++] = 1;
    }
    multiply_in_place(prod, prod_words, sum, sum_words);
  }
  multiply_in_place(prod, prod_words, &pending, 1);

  u64 nw[kFactorWords];
  const int n_words = detail::gather(n, limb_count(n), nw);
  if (prod_words > n_words ||
      (prod_words == n_words && digits::cmp(prod, nw, n_words) > 0)) {
    digits::sub(prod, prod, prod_words, nw, n_words);
    detail::scatter(prod, detail::limbs_in(prod, prod_words), s);
  } else {
    std::fputs("Error in sumdiv\n", stdout);
    environment::end_program(1);
  }
}

void printFactors(const big* p, const int* a, int q) {
  for (int i = 0; i < q; ++i) {
    std::printf("%s", number_to_string(p[i], 10));
    if (a[i] > 1) std::printf("^%d", a[i]);
    if (i != q - 1) std::printf(" * ");
  }
}

}  // namespace arith
