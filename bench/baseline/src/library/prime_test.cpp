// The strong probable-prime test of Miller and Rabin with random bases.
#include "arith.h"

namespace arith {

int primTestP(const word* n) {
  // Six bases in all: a repetition follows while no more than reps have
  // been made.
  const int reps = 5;
  big nm;
  USUB(n, one, nm);

  // n - 1 = 2^k * q with q odd.
  big q;
  UMOV(nm, q);
  int k = 0;
  while (odd(q) == 0) {
    ++k;
    UDIV1(q, 2);
  }

  big x;
  big y;
  wide p;
  int defNot = 0;
  int u = 0;
  do {
    do {
      BigRand(n, x);
    } while (UCMP(x, one) <= 0);

    int j = 0;
    upowmod(x, q, n, y);
    defNot = 0;
    while (defNot == 0 && !(j == 0 && UCMP(y, one) == 0) && UCMP(y, nm) != 0) {
      // 1 reached by squaring something other than -1: a non-trivial square
      // root of 1, which no prime has.
      if (j > 0 && UCMP(y, one) == 0) defNot = 1;
      ++j;
      // All of x^q, x^2q, ..., x^(2^(k-1) q) seen, none of them -1.
      if (j >= k) defNot = 1;
      if (defNot == 0) {
        UMUL(y, y, p);
        udiv(p, n, p, y);
      }
    }
    ++u;
  } while (defNot == 0 && u <= reps);

  return defNot == 0 ? 1 : 0;
}

}  // namespace arith
