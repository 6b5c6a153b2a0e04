// Cycles of one Montgomery square at each word count, as a modular power
// runs them: each square on the result of the one before, so that what is
// measured is the time from one square's operand to its result. The machine
// has no hardware counters here (a virtual machine), so cycles come from the
// time-stamp counter, whose ticks are converted to core cycles by a chain of
// dependent additions, one a cycle on every x86-64 core: ticks per addition
// are ticks per cycle, at the clock the core runs at just then.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "library/montgomery.h"
#include "quantile.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace bench {

#if defined(__x86_64__)

inline std::uint64_t ticks() {
  unsigned aux = 0;
  return __rdtscp(&aux);
}

// Time-stamp ticks per core cycle: the median of rounds of 100,000
// dependent additions.
inline double ticks_per_cycle() {
  std::vector<double> per_add;
  for (int round = 0; round < 15; ++round) {
    std::uint64_t x = 0;
    const std::uint64_t start = ticks();
    for (int i = 0; i < 1000; ++i) {
      asm volatile(".rept 100\n\taddq $1, %0\n\t.endr" : "+r"(x));
    }
    per_add.push_back(static_cast<double>(ticks() - start) / 100000.0);
  }
  return quantile(per_add, 0.5);
}

// Cycles of one square of K words through `Kernels`, the median of rounds
// of chained squares on a modulus whose words are all odd-looking random
// ones (the top word's top bit set, as for most terms of that length).
template <int K, class Kernels>
double cycles_per_square(double per_cycle) {
  using arith::detail::u64;
  u64 n[K];
  u64 x[K];
  u64 seed = 0x9e3779b97f4a7c15ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int i = 0; i < K; ++i) n[i] = next();
  n[0] |= 1;
  n[K - 1] |= u64{1} << 63;
  for (int i = 0; i < K; ++i) x[i] = next();
  x[K - 1] >>= 1;  // below n
  const u64 ninv = 0 - arith::digits::inverse_of_odd(n[0]);
  constexpr int kChain = 2000;
  std::vector<double> per_square;
  for (int round = 0; round < 21; ++round) {
    const std::uint64_t start = ticks();
    for (int i = 0; i < kChain; ++i) Kernels::template sqr<K>(n, ninv, x, x);
    const std::uint64_t spent = ticks() - start;
    asm volatile("" : : "r"(x) : "memory");
    per_square.push_back(static_cast<double>(spent) / kChain / per_cycle);
  }
  return quantile(per_square, 0.5);
}

// The products of 64 bits that a square of K words and its reduction need:
// K(K+1)/2 + K^2. At so many products a cycle, the least cycles it takes.
constexpr int square_products(int k) { return k * (k + 1) / 2 + k * k; }

// Cycles per MULX when each is independent of the others: the rate the core
// issues them at, the median of rounds of 3 x 100 products.
inline double cycles_per_mulx(double per_cycle) {
  std::vector<double> per_product;
  for (int round = 0; round < 15; ++round) {
    std::uint64_t a = 3, b = 5, c = 7, d = 9, e = 11, f = 13;
    const std::uint64_t src = 0x123456789abcdefull;
    const std::uint64_t start = ticks();
    for (int i = 0; i < 1000; ++i) {
      asm volatile(".rept 100\n\tmulxq %6, %0, %1\n\tmulxq %6, %2, %3\n\tmulxq %6, %4, %5\n\t.endr"
                   : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f)
                   : "r"(src), "d"(src));
    }
    per_product.push_back(static_cast<double>(ticks() - start) / 300000.0 / per_cycle);
  }
  return quantile(per_product, 0.5);
}

#endif

}  // namespace bench
