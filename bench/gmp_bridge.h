// Numbers of the library's layout to and from GMP, for the benchmarks.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "arith.h"

namespace bench {

inline void to_words(const mpz_t v, arith::word* x) {
  std::size_t count = 0;
  mpz_export(x + 1, &count, -1, sizeof(arith::word), 0, 0, v);
  if (count == 0) {
    x[1] = 0;
    count = 1;
  }
  x[0] = static_cast<arith::word>(2 * count);
}

inline void to_mpz(const arith::word* x, mpz_t v) {
  const auto n = static_cast<std::size_t>(arith::limb_count(x));
  mpz_import(v, n, -1, sizeof(arith::word), 0, 0, x + 1);
}

// A number of exactly `limbs` 16-bit limbs, every limb random, top limb
// non-zero.
inline void random_number(std::mt19937_64& rng, int limbs, mpz_t v) {
  std::vector<arith::uint> w(static_cast<std::size_t>(limbs));
  for (auto& l : w) l = static_cast<arith::uint>(rng());
  if (w.back() == 0) w.back() = 1;
  mpz_import(v, w.size(), -1, sizeof(arith::uint), 0, 0, w.data());
}

}  // namespace bench
