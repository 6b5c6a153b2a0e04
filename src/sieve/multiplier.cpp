#include "sieve/multiplier.h"

#include <cmath>

#include "sieve/small_modular.h"

namespace arith::sieve {

namespace {

constexpr std::uint32_t kMultipliers[] = {1,  2,  3,  5,  6,  7,  10, 11, 13, 14, 15, 17, 19, 21, 22, 23,
                                          26, 29, 30, 31, 33, 34, 35, 37, 38, 39, 41, 42, 43, 46, 47, 51,
                                          53, 55, 57, 58, 59, 61, 62, 65, 66, 67, 69, 70, 71, 73};

// Enough odd primes that further ones change the choice rarely.
constexpr std::uint32_t kPrimesRead = 1000;

}  // namespace

std::span<const std::uint32_t> multipliers() { return kMultipliers; }

std::uint32_t choose_multiplier(const Words& n) {
  constexpr int kCount = sizeof kMultipliers / sizeof kMultipliers[0];
  double score[kCount];
  const std::uint32_t n8 = static_cast<std::uint32_t>(n.w[0] & 7);
  for (int j = 0; j < kCount; ++j) {
    const std::uint32_t k = kMultipliers[j];
    score[j] = -0.5 * std::log(static_cast<double>(k));
    // The power of 2 that Q(x) has on average, by kN mod 8.
    const std::uint32_t kn8 = (k * n8) & 7;
    if (kn8 == 1) {
      score[j] += 2 * std::log(2.0);
    } else if (kn8 == 5) {
      score[j] += std::log(2.0);
    } else {
      // kN = 3 mod 4, or even: 2 divides Q(x) half the time.
      score[j] += 0.5 * std::log(2.0);
    }
  }
  for (std::uint32_t p = 3; p < kPrimesRead; p += 2) {
    bool prime = true;
    for (std::uint32_t d = 3; d * d <= p && prime; d += 2) prime = p % d != 0;
    if (!prime) continue;
    const std::uint32_t np = mod_small(n, p);
    const double lp = std::log(static_cast<double>(p));
    for (int j = 0; j < kCount; ++j) {
      const std::uint32_t k = kMultipliers[j];
      if (k % p == 0) {
        score[j] += lp / p;
      } else if (legendre(mulmod(k % p, np, p), p) == 1) {
        score[j] += 2 * lp / (p - 1);
      }
    }
  }
  int best = 0;
  for (int j = 1; j < kCount; ++j)
    if (score[j] > score[best]) best = j;
  return kMultipliers[best];
}

}  // namespace arith::sieve
