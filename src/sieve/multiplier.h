// The multiplier k of the Knuth-Schroeppel function: kN has more small
// primes among its quadratic residues than N, so Q(x) is smoother.
#pragma once

#include <cstdint>
#include <span>

#include "sieve/words.h"

namespace arith::sieve {

// The multipliers tried, the square-free numbers below 74.
std::span<const std::uint32_t> multipliers();

// The multiplier of the set that maximises the Knuth-Schroeppel function of
// n (odd, above the primes the function reads).
std::uint32_t choose_multiplier(const Words& n);

}  // namespace arith::sieve
