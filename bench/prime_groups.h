// Runs of consecutive primes whose product fits a 64-bit word: one remainder
// by the product, then one by each prime of the word-sized remainder, tells
// which of them divide a number, at the cost of a single pass over it.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

namespace bench {

struct PrimeGroup {
  unsigned long product;
  int first;
  int last;  // one past
};

// The groups of primes[first] .. primes[last - 1], in order.
inline std::vector<PrimeGroup> prime_groups(const std::uint16_t* primes, int first, int last) {
  std::vector<PrimeGroup> groups;
  while (first < last) {
    PrimeGroup g{1, first, first};
    while (g.last < last && g.product <= ULONG_MAX / primes[g.last]) g.product *= primes[g.last++];
    groups.push_back(g);
    first = g.last;
  }
  return groups;
}

}  // namespace bench
