// Schoolbook product of two magnitudes.
#include <cstdint>

#include "arith.h"
#include "kernel/limbs.h"

namespace arith {

using detail::is_zero;
using detail::limb;
using detail::limb_count;
using detail::set_length;
using detail::set_limb;

void UMUL(const word* x, const word* y, word* z) {
  if (is_zero(x) || is_zero(y)) {
    z[0] = 2;
    z[1] = 0;
    return;
  }
  const int nx = limb_count(x);
  const int ny = limb_count(y);
  // The rows overwrite the product's low limbs while later rows still read the
  // operands, so a product over one of its own operands is built aside. The
  // largest such product is one that fills the widest scratch there is.
  word scratch[kWiderWords];
  word* t = (z == x || z == y) ? scratch : z;
  for (int i = 1; i <= nx; ++i) t[i] = 0;
  for (int j = 1; j <= ny; ++j) {
    const std::uint32_t m = limb(y, j);
    std::uint32_t carry = 0;
    for (int i = 1; i <= nx; ++i) {
      const std::uint32_t v = limb(x, i) * m + limb(t, i + j - 1) + carry;
      set_limb(t, i + j - 1, v);
      carry = v >> 16;
    }
    set_limb(t, nx + j, carry);
  }
  const int n = limb(t, nx + ny) == 0 ? nx + ny - 1 : nx + ny;
  set_length(t, n);
  if (t != z)
    for (int k = 0; k <= n; ++k) z[k] = t[k];
}

}  // namespace arith
