#include "sieve/factor_base.h"

#include <algorithm>
#include <cmath>

#include "kernel/digits.h"
#include "library/prime_sieve.h"
#include "sieve/small_modular.h"

namespace arith::sieve {

namespace {

// The odd primes below bound, by the library's windowed sieve.
std::vector<std::uint32_t> odd_primes_below(std::uint32_t bound) {
  std::vector<std::uint32_t> primes;
  detail::PrimeWindow window;
  for (long lo = 0; lo < static_cast<long>(bound); lo += detail::PrimeWindow::kSpan) {
    const long end = std::min<long>(lo + detail::PrimeWindow::kSpan, bound);
    window.sieve(lo, end - lo);
    for (long v = window.next_prime(std::max(lo, 3L), end); v < end; v = window.next_prime(v + 1, end))
      primes.push_back(static_cast<std::uint32_t>(v));
  }
  return primes;
}

}  // namespace

std::uint32_t build_factor_base(const Words& n, std::uint32_t k, int size, FactorBase& fb) {
  fb = FactorBase();
  fb.multiplier = k;
  fb.prime = {1, 2};
  fb.root = {0, 1};
  // About half the primes are taken: four times the size's share of the
  // prime number theorem is ample, and grown when not.
  std::uint32_t bound = static_cast<std::uint32_t>(2.5 * size * std::log(2.0 * size + 10)) + 1000;
  while (fb.size() < size) {
    fb.prime.resize(2);
    fb.root.resize(2);
    for (std::uint32_t p : odd_primes_below(bound)) {
      if (fb.size() == size) break;
      const std::uint32_t np = mod_small(n, p);
      if (np == 0) return p;
      if (k % p == 0) {
        fb.prime.push_back(p);
        fb.root.push_back(0);
        continue;
      }
      const std::uint32_t knp = mulmod(k % p, np, p);
      if (legendre(knp, p) != 1) continue;
      fb.prime.push_back(p);
      fb.root.push_back(sqrt_mod(knp, p));
    }
    bound *= 2;
  }
  for (std::uint32_t p : fb.prime) {
    fb.inverse.push_back(digits::inverse_of_odd(p | 1));
  }
  return 0;
}

}  // namespace arith::sieve
