/*
 * Decides from the limb count and top limb alone whether a term reaches 2^780.
 */
#include "audit/limits.h"

namespace audit {

namespace {

constexpr int kLimitLimb = kTermLimitBits / 16 + 1;
// 780 = 48 * 16 + 12, so limb 49 must stay below 4096.
constexpr arith::uint kLimitTop = static_cast<arith::uint>(1u << (kTermLimitBits % 16));
static_assert(kLimitLimb <= arith::kBigLimbs);

}  // namespace

bool term_too_large(const arith::word* x) {
  const int limbs = arith::limb_count(x);
  return limbs > kLimitLimb || (limbs == kLimitLimb && static_cast<arith::uint>(x[kLimitLimb]) >= kLimitTop);
}

}  // namespace audit
