// The inverse modulo n, for the factoring methods, which learn a divisor of
// n exactly when an inverse does not exist.
#pragma once

#include "arith.h"

namespace arith::detail {

// inverse = a^-1 mod n for 0 <= a < n, n > 1: true. When gcd(a, n) > 1
// there is none: false, with the gcd in g (n itself for a = 0).
bool modular_inverse(const word* a, const word* n, word* inverse, word* g);

}  // namespace arith::detail
