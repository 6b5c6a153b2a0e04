/*
 * Measures a Words value in bits and divides one by another when nothing remains.
 */
#include "sieve/words.h"

#include <cmath>

#include "library/long_division.h"

namespace arith::sieve {

double Words::bits() const {
  double v = 0;
  // The top two digits already hold more bits than a double keeps; lower ones count 64 each.
  for (int i = n - 1; i >= 0 && i >= n - 2; --i) v = v * 18446744073709551616.0 + static_cast<double>(w[i]);
  return std::log2(v) + 64.0 * (n > 2 ? n - 2 : 0);
}

bool divide_exactly(const Words& a, const Words& d, Words& q) {
  if (cmp_abs(a, d) < 0) {
    if (!a.is_zero()) return false;
    q = Words();
    return true;
  }
  std::uint64_t quotient[kWordsRoom];
  std::uint64_t remainder[kWordsRoom];
  detail::divide_words(a.w, a.n, d.w, d.n, quotient, remainder);
  for (int i = 0; i < d.n; ++i)
    if (remainder[i] != 0) return false;
  // Read before q is written, so q may be a; on false q is untouched.
  const bool sign = a.neg;
  q.n = a.n - d.n + 1;
  for (int i = 0; i < q.n; ++i) q.w[i] = quotient[i];
  q.trim();
  q.neg = sign && !q.is_zero();
  return true;
}

}  // namespace arith::sieve
