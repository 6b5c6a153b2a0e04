// Long division of magnitudes in base 65536 with a normalised divisor: each
// quotient limb is estimated from the window's top two limbs and the
// divisor's top limb, then corrected against the full trial product.
#include "arith.h"
#include "kernel/limbs.h"

namespace arith {

using detail::limb;
using detail::limb_count;
using detail::set_length;
using detail::set_limb;

void udiv(const word* uu, const word* dd, word* q, word* r) {
  if (dd[0] == 2) {
    // Read before q is written: q may be dd.
    const uint hd = limb(dd, 1);
    UMOV(uu, q);
    const uint rem = UDIV1(q, hd);
    r[1] = static_cast<word>(rem);
    r[0] = 2;
    return;
  }
  if (UCMP(uu, dd) < 0) {
    UMOV(uu, r);
    q[0] = 2;
    q[1] = 0;
    return;
  }

  // From here on uu and dd are read only through these copies, which is what
  // lets q and r be either of them.
  wide u, d, uh, p;
  UMOV(uu, u);
  UMOV(dd, d);
  const int d2 = limb_count(d);
  word delta = 0;
  LEFTNORM(limb(d, d2), delta);
  SHIFTLEFT(d, static_cast<uint>(delta));
  const uint ld = limb(d, d2);
  SHIFTLEFT(u, static_cast<uint>(delta));
  const int ups = limb_count(u) - d2;

  for (int j = 1; j <= d2; ++j) uh[j] = u[j + ups];
  uh[0] = d[0];
  uh[d2 + 1] = 0;

  for (int j = ups; j >= 0; --j) {
    uint qh = 0xFFFF;
    if (limb(uh, d2 + 1) != ld) {
      uint rh = 0;
      EDIV(limb(uh, d2 + 1), limb(uh, d2), ld, qh, rh);
    }
    UMUL1(qh, d, p);
    // With d normalised the estimate is at most two too large.
    while (UCMP(p, uh) > 0) {
      --qh;
      USUB(p, d, p);
    }
    USUB(uh, p, uh);
    // The next estimate reads up to limb d2 + 1, whatever the length now is.
    for (int i = limb_count(uh) + 1; i <= d2 + 1; ++i) uh[i] = 0;
    set_limb(q, j + 1, qh);
    if (j > 0) {
      const int n = limb_count(uh);
      for (int i = n; i >= 1; --i) uh[i + 1] = uh[i];
      uh[1] = u[j];
      set_length(uh, n + 1);
    }
  }
  set_length(q, limb(q, ups + 1) != 0 ? ups + 1 : ups);

  // The remainder is below d, so it is undone in the window, where the shift
  // has the extra limb it passes through; r then receives only its own limbs.
  shiftright(uh, delta);
  UMOV(uh, r);
}

}  // namespace arith
