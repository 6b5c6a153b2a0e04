// A short run of Pollard's rho method for the complete factoring driver:
// Brent's variant in Montgomery form, silent and bounded, which finds the
// factors of up to ten digits or so before the curves are set up.
#pragma once

#include "arith.h"

namespace arith::detail {

// Looks for a divisor of the odd composite n (below 2^784) in about
// `iterations` steps. true with 1 < f < n; false (f unchanged) when none was
// found or stop ended it.
bool short_rho(const word* n, long iterations, word* f, StopCheck stop);

}  // namespace arith::detail
