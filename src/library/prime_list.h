// The primes below 65536 as the compiler computes them: what a prime table
// file must hold to be taken, and the first primes for the code that must
// not wait for a table to be read.
#pragma once

#include <array>

#include "arith.h"

namespace arith::detail {

// A sieve of our own, so that a damaged or foreign table file is recognised
// instead of feeding zeros or non-primes to trial division. It runs at
// compile time: at run time it cost more than reading the file it checks.
constexpr std::array<uint, kPrimeCount> sieve_primes() {
  // Odd numbers only: entry i stands for 2 i + 1.
  std::array<bool, 32768> composite{};
  for (unsigned i = 1; i < 128; ++i) {
    if (composite[i]) continue;
    const unsigned prime = 2 * i + 1;
    for (unsigned j = prime * prime / 2; j < composite.size(); j += prime) composite[j] = true;
  }
  std::array<uint, kPrimeCount> primes{};
  primes[0] = 2;
  std::size_t k = 1;
  for (unsigned i = 1; i < composite.size(); ++i)
    if (!composite[i]) primes[k++] = static_cast<uint>(2 * i + 1);
  return primes;
}

inline constexpr std::array<uint, kPrimeCount> kPrimeList = sieve_primes();
static_assert(kPrimeList[kSmallPrimeCount - 1] == 251 && kPrimeList[kSmallPrimeCount] == 257 &&
              kPrimeList[kPrimeCount - 1] == 65521);

// How many of the primes are below `bound`.
constexpr int primes_below(unsigned bound) {
  int k = 0;
  while (k < kPrimeCount && kPrimeList[static_cast<std::size_t>(k)] < bound) ++k;
  return k;
}

}  // namespace arith::detail
