// The primes below 256 and GMP's answers about them, for the tests of the
// library's paths that take them all at once.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "arith.h"

namespace testsupport {

inline std::vector<unsigned> small_primes() {
  std::vector<unsigned> primes;
  for (unsigned v = 2; v < 256; ++v) {
    bool prime = true;
    for (unsigned d = 2; d * d <= v; ++d) prime = prime && v % d != 0;
    if (prime) primes.push_back(v);
  }
  return primes;
}

// The table's first entries, which the small primes are read from.
inline void fill_small_primes() {
  const std::vector<unsigned> primes = small_primes();
  for (std::size_t i = 0; i < primes.size(); ++i) arith::pt[i] = static_cast<arith::uint>(primes[i]);
}

inline mpz_class pow(const mpz_class& p, unsigned long e) {
  mpz_class r;
  mpz_pow_ui(r.get_mpz_t(), p.get_mpz_t(), e);
  return r;
}

inline const mpz_class kBigEnd = mpz_class(1) << 784;  // above every `big`

// The answers of GMP's divisibility test, bit i for the i-th prime.
inline std::uint64_t divisors_by_gmp(const mpz_class& n) {
  const std::vector<unsigned> primes = small_primes();
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < primes.size(); ++i)
    if (mpz_divisible_ui_p(n.get_mpz_t(), primes[i]) != 0) bits |= std::uint64_t{1} << i;
  return bits;
}

}  // namespace testsupport
