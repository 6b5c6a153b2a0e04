// Factor lists: building them by division, the divisor sum, and printing.
#include <algorithm>
#include <cstdio>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/room.h"
#include "library/environment.h"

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

}  // namespace

void reduce(word* f, word* n, word* sr, big* p, int* alfa, int* q) {
  ARITH_EXPECT(contract::magnitude(f, kBigLimbs) && contract::magnitude(n, kBigLimbs) && *q >= 0);
  const int at = *q;
  alfa[at] = 0;
  UMOV(f, p[at]);

  // A factor below 2 or a number of 0 would divide for ever (or by zero);
  // such a pair is recorded with exponent 0 and nothing else changes.
  if (UCMP(f, two) < 0 || is_zero(n)) {
    *q = at + 1;
    return;
  }

  // A one-limb factor gives a quotient as long as n; udiv may store one limb
  // above that, which a `big` does not have for a 49-limb n.
  wide qt;
  wide rm;
  udiv(n, f, qt, rm);
  while (UCMP(n, one) != 0 && is_zero(rm)) {
    ++alfa[at];
    UMOV(qt, n);
    if (UCMP(n, one) == 0) UMOV(one, f);
    udiv(n, f, qt, rm);
  }
  // Only the root of what is left is ever seen, so it is taken once, not
  // after every division.
  if (alfa[at] != 0) BigUnsSqrt(n, sr);
  *q = at + 1;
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
