// The sieve's parameters by the size of the number, from a table measured
// on this project's machine and interpolated between its rows.
#pragma once

namespace arith::sieve {

struct Parameters {
  int primes;            // size of the factor base, -1 included
  int blocks;            // blocks of the sieve interval [-M, M), 32 KiB each
  double large_factor;   // single large primes below large_factor * the base's largest prime
  bool double_large;     // whether products of two large primes are kept
  double double_exponent;  // such products below (the single bound)^double_exponent
  double threshold_slack;  // bits taken off the sieve's threshold beyond the large primes
};

// The parameters for kN of `digits` decimal digits.
Parameters parameters_for(int digits);

}  // namespace arith::sieve
