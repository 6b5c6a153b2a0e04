// The oracle of factorisations the tests check the library against, on GMP:
// a number as prime powers, their product and the sum of its divisors.
#pragma once

#include <gmpxx.h>

#include <ostream>
#include <vector>

namespace testsupport {

struct PrimePower {
  mpz_class prime;
  int exponent;  // 0 or more

  bool operator==(const PrimePower&) const = default;
  // By prime, then exponent: sorting puts a list in the order the tests
  // compare it in.
  bool operator<(const PrimePower& other) const {
    return prime < other.prime || (prime == other.prime && exponent < other.exponent);
  }
};

// As p^e, so that a failed comparison shows the entries.
inline std::ostream& operator<<(std::ostream& out, const PrimePower& pe) {
  return out << pe.prime.get_str() << '^' << pe.exponent;
}

// Primes ascending where a test needs them so; the oracles below take any
// entries as they come.
using Factorisation = std::vector<PrimePower>;

// The product of the powers.
mpz_class product_of(const Factorisation& f);

// The product of 1 + p + ... + p^e over the entries: sigma of product_of(f)
// when the entries are distinct primes.
mpz_class sigma_of(const Factorisation& f);

// The complete factorisation of n >= 1, distinct primes ascending: trial
// division by the small primes, then Pollard's rho on what is left, a
// cofactor counted prime when GMP's probable-prime test says so. Meant for
// numbers whose second largest prime factor rho finds in moments.
Factorisation factorise(mpz_class n);

}  // namespace testsupport
