// The strong Lucas test of the strict primality test on its own, for the
// tests that hold it against the known strong Lucas pseudoprimes.
#pragma once

#include "arith.h"

namespace arith::detail {

// Whether the odd n, above 65536, passes the strong
// Lucas test with P = 1 and Selfridge's D and Q: every prime does, and a
// square or a composite sharing a factor with D never does.
bool strong_lucas_probable_prime(const word* n);

}  // namespace arith::detail
