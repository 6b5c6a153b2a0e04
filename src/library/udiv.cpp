// Long division of magnitudes on 64-bit digits with a normalised divisor:
// each quotient digit is estimated from the window's top two digits and the
// divisor's top digit (by a reciprocal, not a hardware division), refined
// with the divisor's second digit, and corrected at most once more against
// the full product.
#include <bit>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"
#include "kernel/room.h"
#include "library/long_division.h"

namespace arith {

using detail::limb;
using detail::magnitude_limbs;
using detail::u128;
using detail::u64;

namespace {

constexpr int kWords = detail::kDividendDigits;

// w[0 .. n) <<= s in place (0 <= s < 64), returning the bits shifted out.
u64 shift_up(u64* w, int n, int s) {
  if (s == 0) return 0;
  u64 out = 0;
  for (int i = 0; i < n; ++i) {
    const u64 v = w[i];
    w[i] = v << s | out;
    out = v >> (64 - s);
  }
  return out;
}

}  // namespace

namespace detail {

// The division itself, in place: u has m words and room for one more, d has
// n words; d is normalised where it stands, and the remainder is left in
// u[0 .. n).
void divide_in_place(u64* u, int m, u64* d, int n, u64* quotient) {
  const int s = std::countl_zero(d[n - 1]);
  shift_up(d, n, s);
  // The bits shifted out of the dividend make a word m that is below d's
  // top word, so every window is below d * 2^64.
  u[m] = shift_up(u, m, s);
  const digits::Divisor top(d[n - 1]);

  if (n == 1) {
    u[0] = digits::divrem_1(quotient, u, m, u[m], top);
  } else {
    const u64 second = d[n - 2];
    for (int j = m - n; j >= 0; --j) {
      const u64 qhat = digits::estimate_digit(u[j + n], u[j + n - 1], u[j + n - 2], top, second);
      quotient[j] = digits::subtract_multiple(u + j, d, n, qhat);
    }
  }

  // The remainder, in u[0 .. n), is below d: undo the normalisation there.
  if (s != 0) {
    for (int i = 0; i < n - 1; ++i) u[i] = u[i] >> s | u[i + 1] << (64 - s);
    u[n - 1] >>= s;
  }
}

void divide_words(const u64* x, int nx, const u64* dv, int nd, u64* quotient, u64* remainder) {
  u64 u[kDivisionWords + 1];
  u64 d[kDivisionWords];
  for (int i = 0; i < nx; ++i) u[i] = x[i];
  for (int i = 0; i < nd; ++i) d[i] = dv[i];
  divide_in_place(u, nx, d, nd, quotient);
  for (int i = 0; i < nd; ++i) remainder[i] = u[i];
}

}  // namespace detail

void udiv(const word* uu, const word* dd, word* q, word* r) {
  // Checked against the room of the scratch below, which is a little more
  // than the double length promised: a modular power of a base one limb
  // longer than a `big` squares into it.
  ARITH_EXPECT(contract::magnitude(uu, 4 * kWords) && contract::magnitude(dd, 4 * kWords) &&
               !is_zero(dd) && q != r);
  if (dd[0] == 2) {
    // Read before q is written: q may be dd.
    const uint hd = limb(dd, 1);
    UMOV(uu, q);
    const uint rem = UDIV1(q, hd);
    uint_to_number(rem, r);
    return;
  }
  if (UCMP(uu, dd) < 0) {
    UMOV(uu, r);
    uint_to_number(0, q);
    return;
  }

  // From here on uu and dd are read only through these copies, which is what
  // lets q and r be either of them.
  u64 u[kWords + 1];
  u64 d[kWords];
  u64 qw[kWords];
  const int m = detail::gather(uu, magnitude_limbs(uu), u);
  const int n = detail::gather(dd, magnitude_limbs(dd), d);
  detail::divide_in_place(u, m, d, n, qw);
  detail::scatter(qw, detail::limbs_in(qw, m - n + 1), q);
  detail::scatter(u, detail::limbs_in(u, n), r);
}

}  // namespace arith
