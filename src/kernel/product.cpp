// Schoolbook product of two magnitudes, on 64-bit digits.
#include <cstdint>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"
#include "kernel/room.h"

namespace arith {

using detail::magnitude_limbs;
using detail::u64;

namespace {

// The largest product any caller has room for fills a `wider`, so neither
// operand has more digits than that.
constexpr int kMaxWords = detail::kWiderDigits;

}  // namespace

void UMUL(const word* x, const word* y, word* z) {
  ARITH_EXPECT(contract::magnitude(x) && contract::magnitude(y) &&
               limb_count(x) + limb_count(y) <= kWiderLimbs &&
               contract::result_apart(z, contract::words(x) + limb_count(y), x, y));
  if (is_zero(x) || is_zero(y)) {
    uint_to_number(0, z);
    return;
  }
  const int nx = magnitude_limbs(x);
  const int ny = magnitude_limbs(y);
  // The operands are gathered before anything is written, which is what
  // lets z be x, y or both.
  u64 a[kMaxWords];
  u64 b[kMaxWords];
  u64 t[2 * kMaxWords];
  const int na = detail::gather(x, nx, a);
  const int nb = detail::gather(y, ny, b);
  digits::mul(t, a, na, b, nb);
  // Operands in normal form give nx + ny limbs or one fewer; the words above
  // limb nx + ny of t are zero and are not stored.
  int n = nx + ny;
  const int top_word = (n - 1) / 4;
  if (static_cast<uint>(t[top_word] >> (16 * ((n - 1) % 4))) == 0) --n;
  detail::scatter(t, n, z);
}

}  // namespace arith
