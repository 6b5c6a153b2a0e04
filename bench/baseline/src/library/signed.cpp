// Signed arithmetic on top of the magnitude operations. Signs are stripped
// from the operands in place, the magnitudes are combined, and the signs are
// put back: no operand is copied for the sake of its sign.
#include "arith.h"

namespace arith {

namespace {

// Puts back a sign that was cleared on entry. Setting the bit (rather than
// flipping it) keeps this right when x and y are the same number and so are
// restored twice.
void restore_sign(word* v, bool was_negative) {
  if (was_negative) v[0] = static_cast<word>(static_cast<uint>(v[0]) | kSignBit);
}

}  // namespace

void sadd(word* x, word* y, word* z) {
  const bool xneg = negative(x) != 0;
  const bool yneg = negative(y) != 0;
  absoly(x);
  absoly(y);

  bool zneg;
  if (xneg == yneg) {
    UADD(x, y, z);
    zneg = xneg;
  } else if (UCMP(x, y) > 0) {
    USUB(x, y, z);
    zneg = xneg;
  } else {
    // Equal magnitudes give zero here, which negate() leaves unsigned.
    USUB(y, x, z);
    zneg = yneg;
  }

  if (x != z) restore_sign(x, xneg);
  if (y != z) restore_sign(y, yneg);
  if (zneg) negate(z);
}

void ssub(word* x, word* y, word* z) {
  if (x == y) {
    // Negating y would negate x too; x - x is zero whatever x is.
    UMOV(zero, z);
    return;
  }
  negate(y);
  sadd(x, y, z);
  if (y != z) negate(y);
}

void smul(word* x, word* y, word* z) {
  // The product is always formed in double-length scratch: z may be an
  // operand, and even when it is not, the kernel's product asks for room of
  // nx + ny limbs, which can exceed a `big` although the product fits.
  wide w;
  if (x == y) {
    const bool xneg = negative(x) != 0;
    absoly(x);
    UMUL(x, x, w);
    if (x != z) restore_sign(x, xneg);
    UMOV(w, z);
    return;
  }

  const bool xneg = negative(x) != 0;
  const bool yneg = negative(y) != 0;
  absoly(x);
  absoly(y);
  UMUL(x, y, w);
  restore_sign(x, xneg);
  restore_sign(y, yneg);
  UMOV(w, z);
  if (xneg != yneg) negate(z);
}

void sdiv(word* x, word* y, word* qq, word* rr) {
  const bool xneg = negative(x) != 0;
  const bool yneg = negative(y) != 0;
  absoly(x);
  absoly(y);

  wide q;
  wide r;
  udiv(x, y, q, r);

  if (xneg != yneg) {
    // Truncation rounded toward zero; the floor lies one further down, and the
    // remainder moves over to the divisor's side.
    if (scmp(r, zero) != 0) {
      UADD(q, one, q);
      USUB(y, r, r);
      if (yneg) negate(r);
    }
    negate(q);
  } else if (xneg) {
    negate(r);
  }

  restore_sign(x, xneg);
  restore_sign(y, yneg);
  // Outputs last, so that qq and rr may be the operands themselves.
  smov(q, qq);
  smov(r, rr);
}

}  // namespace arith
