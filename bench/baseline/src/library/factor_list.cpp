// Factor lists: building them by division, the divisor sum, and printing.
#include <cstdio>

#include "arith.h"
#include "host/fatal.h"

namespace arith {

namespace {

bool is_zero(const word* x) { return x[0] == 2 && x[1] == 0; }

}  // namespace

void reduce(word* f, word* n, word* sr, big* p, int* alfa, int* q) {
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
    BigUnsSqrt(n, sr);
    udiv(n, f, qt, rm);
  }
  *q = at + 1;
}

void sumdiv(const word* n, const big* pp, const int* aa, const int* c, word* s) {
  // Each geometric sum is below 2 p^a, so the product of the sums is below
  // 2^k n for k entries with a non-zero exponent, and k <= 783 when the list
  // describes n < 2^784: 98 limbs at most. The kernel's product asks for room
  // of the two operands' limbs together, hence the 199 limbs of prod.
  wider prod;
  wide sum;
  wide power;
  UMOV(one, prod);
  for (int i = 0; i < *c; ++i) {
    UMOV(one, sum);
    UMOV(one, power);
    for (int j = 1; j <= aa[i]; ++j) {
      UMUL(power, pp[i], power);
      UADD(sum, power, sum);
    }
    UMUL(prod, sum, prod);
  }

  if (UCMP(prod, n) > 0) {
    USUB(prod, n, prod);
    UMOV(prod, s);
  } else {
    std::fputs("Error in sumdiv\n", stdout);
    host::fatal_exit(1);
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
