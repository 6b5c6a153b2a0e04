// The room of numbers and scratch counted in 64-bit digits, four limbs each,
// for the operations that work on them: derived from the room in limbs, so
// that the two never disagree.
#pragma once

#include "arith.h"

namespace arith::detail {

constexpr int digits_for(int limbs) { return (limbs + 3) / 4; }

inline constexpr int kBigDigits = digits_for(kBigLimbs);
inline constexpr int kDividendDigits = digits_for(kDividendLimbs);
inline constexpr int kWideDigits = digits_for(kWideLimbs);
inline constexpr int kWiderDigits = digits_for(kWiderLimbs);

}  // namespace arith::detail
