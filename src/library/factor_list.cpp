// Factor lists: building them by division, the divisor sum, and printing.
#include <algorithm>
#include <bit>
#include <cstdio>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/room.h"
#include "library/environment.h"
#include "library/long_division.h"

namespace arith {

namespace {

bool is_zero(const word* x) { return x[0] == 2 && x[1] == 0; }

using detail::u64;

constexpr int kFactorWords = detail::kBigDigits;
constexpr int kSumWords = detail::kWideDigits;     // and the carry of the one added
constexpr int kProductWords = detail::kWiderDigits;

int limbs(const word* x) { return (static_cast<uint>(x[0]) & 0x7FFF) / 2; }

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

bool is_one(const u64* x, int words) { return words == 1 && x[0] == 1; }

// Divides x (normalised, not zero) by d (normalised, at least 2) for as long
// as d divides it and it is not 1, all in one place, without going back to
// limbs between the divisions; returns how often. The primes of one word,
// which are most of what the walk divides by, go without a division at all.
int divide_out(u64* x, int& nx, const u64* d, int nd) {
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

  u64 quotient[kFactorWords];
  int times = 0;
  if (nd == 1 && (d[0] & 1) != 0) {
    const u64 inverse = digits::inverse_of_odd(d[0]);
    while (!is_one(x, nx) && digits::divide_exactly_1(quotient, x, nx, d[0], inverse) == 0) {
      nx = digits::normalized(quotient, nx);
      std::copy(quotient, quotient + nx, x);
      ++times;
    }
    return times;
  }
  u64 remainder[kFactorWords];
  while (!is_one(x, nx) && nx >= nd) {
    detail::divide_words(x, nx, d, nd, quotient, remainder);
    if (digits::normalized(remainder, nd) != 1 || remainder[0] != 0) break;
    nx = digits::normalized(quotient, nx - nd + 1);
    std::copy(quotient, quotient + nx, x);
    ++times;
  }
  return times;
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
  const int at = *q;
  alfa[at] = 0;
  UMOV(f, p[at]);
  *q = at + 1;

  // A factor below 2 or a number of 0 would divide for ever (or by zero);
  // such a pair is recorded with exponent 0 and nothing else changes.
  if (UCMP(f, two) < 0 || is_zero(n)) return;

  // Both are read before n is written: f may be n.
  u64 d[kFactorWords];
  u64 x[kFactorWords];
  const int nd = detail::gather(f, limbs(f), d);
  const word* from = quotient != nullptr ? quotient : n;
  int nx = detail::gather(from, limbs(from), x);
  alfa[at] = (quotient != nullptr ? 1 : 0) + divide_out(x, nx, d, nd);
  if (alfa[at] == 0) return;
  detail::scatter(x, detail::limbs_in(x, nx), n);
  if (nx == 1 && x[0] == 1) UMOV(one, f);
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
  for (int i = 0; i < *c; ++i) {
    if (aa[i] <= 0) continue;
    u64 p[kFactorWords];
    const int p_words = detail::gather(pp[i], limbs(pp[i]), p);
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

  u64 nw[kFactorWords];
  const int n_words = detail::gather(n, limbs(n), nw);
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
