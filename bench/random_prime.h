// Random primes of a given number of decimal digits, for the benchmarks that
// factor products of them.
#pragma once

#include <gmpxx.h>

#include <cstddef>

namespace bench {

inline mpz_class random_prime(gmp_randclass& random, int digits) {
  mpz_class low, p;
  mpz_ui_pow_ui(low.get_mpz_t(), 10, static_cast<unsigned long>(digits - 1));
  for (;;) {
    mpz_class v = low + random.get_z_range(9 * low);
    mpz_nextprime(p.get_mpz_t(), v.get_mpz_t());
    if (p.get_str().size() == static_cast<std::size_t>(digits)) return p;
  }
}

}  // namespace bench
