// Perfect powers: neither the quadratic sieve nor rho can split one, and the
// curves take as long as on distinct primes of the root's size.
#pragma once

#include "arith.h"

namespace arith::detail {

// The largest e >= 2 with n = root^e (root then set), or 1 when n (above 1)
// is no perfect power with a root of at least `least_root`. least_root is
// at least 1000, which bounds the exponents tried and keeps their powers
// within a `big`.
int perfect_power(const word* n, word* root, unsigned least_root);

}  // namespace arith::detail
