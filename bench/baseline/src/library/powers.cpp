// Powers, modular powers and the greatest common divisor of magnitudes.
#include "arith.h"

namespace arith {

namespace {

bool low_bit_set(const word* x) { return (static_cast<uint>(x[1]) & 1u) != 0; }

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
