// The factor base: -1, 2 and the odd primes p for which kN is a square mod
// p, with what the sieve and the confirmation of a candidate need of each.
#pragma once

#include <cstdint>
#include <vector>

#include "sieve/words.h"

namespace arith::sieve {

struct FactorBase {
  // Entry 0 stands for -1 (prime 1), entry 1 for 2; the rest ascend.
  std::vector<std::uint32_t> prime;
  std::vector<std::uint32_t> root;   // t with t^2 = kN mod p (0 for p dividing k)
  std::vector<std::uint64_t> inverse;  // p^-1 mod 2^64, for exact division
  std::uint32_t multiplier = 1;
  int size() const { return static_cast<int>(prime.size()); }
  std::uint32_t largest() const { return prime.back(); }
};

// Builds the base of `size` entries for kN, n's multiplier k. Returns 0, or
// a prime of the base that divides n itself, which then ends the sieve.
std::uint32_t build_factor_base(const Words& n, std::uint32_t k, int size, FactorBase& fb);

}  // namespace arith::sieve
