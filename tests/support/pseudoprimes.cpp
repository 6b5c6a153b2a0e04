/*
 * Searches upward with GMP for composites that fool weaker primality tests; the searches set no
 * upper bound of their own.
 */
#include "support/pseudoprimes.h"

namespace testsupport {

namespace {

bool prime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 30) > 0; }

}  // namespace

// Splits n - 1 into d * 2^s with d odd. For 2047 and base 2, d is 1023 and s is 1; 2^1023 mod 2047
// is 1, so it passes.
bool strong_probable_prime_to(const mpz_class& n, unsigned long base) {
  const mpz_class less = n - 1;
  mpz_class d = less;
  unsigned long s = 0;
  while (mpz_even_p(d.get_mpz_t()) != 0) {
    d /= 2;
    ++s;
  }
  mpz_class y;
  const mpz_class b = base;
  mpz_powm(y.get_mpz_t(), b.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
  if (y == 1 || y == less) return true;
  for (unsigned long r = 1; r < s; ++r) {
    y = y * y % n;
    if (y == less) return true;
    // Further squares stay 1 and cannot reach n - 1.
    if (y == 1) return false;
  }
  return false;
}

mpz_class first_semiprime_passing(const mpz_class& from, const std::function<bool(const mpz_class&)>& passes) {
  mpz_class p;
  // mpz_nextprime looks strictly above its argument; from - 1 lets `from` itself qualify.
  mpz_nextprime(p.get_mpz_t(), mpz_class(from - 1).get_mpz_t());
  for (;; mpz_nextprime(p.get_mpz_t(), p.get_mpz_t())) {
    const mpz_class q = 2 * p - 1;
    if (!prime(q)) continue;
    const mpz_class n = p * q;
    if (passes(n)) return n;
  }
}

mpz_class chernick_carmichael(const mpz_class& from) {
  for (mpz_class k = from;; ++k) {
    const mpz_class f1 = 6 * k + 1, f2 = 12 * k + 1, f3 = 18 * k + 1;
    if (prime(f1) && prime(f2) && prime(f3)) return f1 * f2 * f3;
  }
}

}  // namespace testsupport
