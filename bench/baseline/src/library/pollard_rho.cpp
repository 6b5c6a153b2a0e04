// Pollard's rho method with Brent's cycle detection, on x -> x^2 + 1 from
// x = 5, the gcd taken once per batch of iterations.
#include <cmath>
#include <cstdio>

#include "arith.h"
#include "host/keyboard.h"

namespace arith {

char header[24];

namespace {

void format_header(const word* n) {
  std::snprintf(header, sizeof header, "PollardRho: %6.2f  ", std::log10(doubleValue(n)));
}

}  // namespace

void pollardRho(word* nn, big* p, int* alfa, int* q, word* unfactored) {
  const long step = 100;
  const long maxIter = 2000000000L;
  int backtrack = 0;
  int backtrack_count = 0;
  int escape = 0;
  long finish = 0;

  format_header(nn);

  big n;
  big x;
  big xm;
  big x2;
  big gg;
  big g;
  big ox;
  big oxm;
  // Quotients are discarded. Reducing x or xm modulo a cofactor of one limb
  // gives a quotient almost as long as x, more than a `big` has room for.
  wide dummy;
  wide h1;
  wide h2;

  UMOV(nn, n);
  long tt = 0;
  UMOV(five, x);
  UMOV(two, xm);
  long k = 1;
  long l = 1;
  UMOV(one, gg);
  long inc = step;

  do {
    UMOV(x, ox);
    UMOV(xm, oxm);
    const long ok = k;
    const long ol = l;

    for (long t = 1; t <= inc; ++t) {
      if (--k == 0) {
        UMOV(x, xm);
        l = 2 * l;
        k = l;
      }
      UMUL(x, x, h1);
      udiv(h1, n, h2, x2);
      // Not reduced again: x may equal n, which only costs a larger square.
      UADD(x2, one, x);
      ++tt;
      if (UCMP(x, xm) >= 0) {
        USUB(x, xm, x2);
      } else {
        USUB(xm, x, x2);
      }
      UMUL(x2, gg, h1);
      udiv(h1, n, h2, gg);
    }

    // A product that has become 0 gives n itself.
    ueuclid(gg, n, g);

    std::printf("%s %ld ", header, tt);
    std::printf("%c", 13);
    std::fflush(stdout);

    escape = 0;
    if (host::key_waiting() && host::read_key() == host::kEscapeKey) escape = 1;

    finish = 0;
    if (UCMP(g, one) > 0 && primTestP(g) == 1) {
      reduce(g, nn, dummy, p, alfa, q);
      UMOV(nn, n);
      if (UCMP(n, one) == 0) {
        finish = 1;
      } else if (primTestP(n) == 1) {
        reduce(n, nn, dummy, p, alfa, q);
        UMOV(nn, n);
        finish = 1;
      } else {
        // Go on with the cofactor where the sequence stands: its cycle
        // modulo the remaining primes is the same one.
        udiv(x, n, dummy, x);
        udiv(xm, n, dummy, xm);
        format_header(n);
      }
    } else if (UCMP(g, one) > 0) {
      // Every cycle closed within this batch (g = n), or g is a product of
      // primes found together: replay the batch in shorter pieces.
      backtrack = 1;
    } else {
      if (tt >= maxIter) finish = 1;
      if (tt >= 10000) inc = 1000;
    }

    if (backtrack == 1) {
      tt -= inc;
      inc /= 10;
      if (inc == 0) inc = 1;
      UMOV(one, gg);
      UMOV(ox, x);
      UMOV(oxm, xm);
      k = ok;
      l = ol;
      backtrack = 0;
      if (++backtrack_count > 100) escape = 1;
    }
  } while (finish == 0 && escape == 0);

  if (tt >= maxIter || escape == 1) {
    UMOV(n, unfactored);
  } else {
    UMOV(one, unfactored);
  }

  std::printf("%35s", "");
  std::printf("%c", 13);
  std::fflush(stdout);
}

}  // namespace arith
