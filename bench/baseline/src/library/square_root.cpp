// Integer square root: a floating-point seed finished by integer Newton steps.
#include <cmath>
#include <cstdio>

#include "arith.h"
#include "host/fatal.h"

namespace arith {

void BigUnsSqrt(const word* x, word* r) {
  if (negative(x)) {
    std::fputs("Square root of negative number. Halt.\n", stdout);
    host::abort_program();
  }

  if (x[0] == 2) {
    // The platform's square root is exact on perfect squares and far enough
    // from an integer otherwise for every value below 65536.
    r[0] = 2;
    r[1] = static_cast<word>(static_cast<uint>(std::sqrt(doubleValue(x))));
    return;
  }

  double_to_number(std::sqrt(doubleValue(x)), r);

  big old;
  big older;
  // qq takes quotients; rr takes remainders and at the end the square of the
  // candidate, which for x = 2^784 - 1 can be 2^784 and needs a 50th limb.
  wide qq;
  wide rr;
  UMOV(zero, old);
  // From above the candidate falls strictly to floor(sqrt(x)) and then stays,
  // except when x + 1 is a perfect square: then it alternates between
  // floor(sqrt(x)) and one more, which the comparison with older catches.
  do {
    UMOV(old, older);
    UMOV(r, old);
    udiv(x, r, qq, rr);
    UADD(r, qq, r);
    shiftright(r, 1);
  } while (UCMP(r, old) != 0 && UCMP(r, older) != 0);

  UMUL(r, r, rr);
  if (UCMP(rr, x) > 0) UMOV(old, r);
}

}  // namespace arith
