// Composites that pass weaker primality tests, found at run time rather
// than copied from tables: strong pseudoprimes of the form p (2p - 1), whose
// strong liars are a quarter of all bases at best, and Chernick's Carmichael
// numbers, which every coprime base passes in Fermat's test.
#pragma once

#include <gmpxx.h>

#include <functional>

namespace testsupport {

// Whether n (odd, above base + 1) passes the strong test to `base`.
bool strong_probable_prime_to(const mpz_class& n, unsigned long base);

// The first n = p (2p - 1) with p and 2p - 1 prime, p >= from, that
// `passes`.
mpz_class first_semiprime_passing(const mpz_class& from, const std::function<bool(const mpz_class&)>& passes);

// The first of Chernick's (6k + 1)(12k + 1)(18k + 1) with k >= from and the
// three factors prime: a Carmichael number.
mpz_class chernick_carmichael(const mpz_class& from);

}  // namespace testsupport
