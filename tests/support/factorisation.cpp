#include "support/factorisation.h"

#include <map>

namespace testsupport {
namespace {

// A non-trivial factor of the odd composite n (Floyd's cycle finding).
mpz_class split(const mpz_class& n) {
  for (unsigned long c = 1;; ++c) {
    mpz_class x = 2, y = 2, d = 1;
    while (d == 1) {
      x = (x * x + c) % n;
      y = (y * y + c) % n;
      y = (y * y + c) % n;
      mpz_class diff = abs(x - y);
      mpz_gcd(d.get_mpz_t(), diff.get_mpz_t(), n.get_mpz_t());
    }
    if (d != n) return d;
  }
}

void factor_into(const mpz_class& n, std::map<mpz_class, int>& f) {
  if (n == 1) return;
  if (mpz_probab_prime_p(n.get_mpz_t(), 40) > 0) {
    ++f[n];
    return;
  }
  const mpz_class d = split(n);
  factor_into(d, f);
  factor_into(n / d, f);
}

}  // namespace

mpz_class product_of(const Factorisation& f) {
  mpz_class n = 1;
  for (const auto& [p, e] : f) {
    mpz_class pe;
    mpz_pow_ui(pe.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e));
    n *= pe;
  }
  return n;
}

mpz_class sigma_of(const Factorisation& f) {
  mpz_class sigma = 1;
  for (const auto& [p, e] : f) {
    mpz_class sum = 1;
    mpz_class power = 1;
    for (int j = 0; j < e; ++j) {
      power *= p;
      sum += power;
    }
    sigma *= sum;
  }
  return sigma;
}

Factorisation factorise(mpz_class n) {
  std::map<mpz_class, int> f;
  for (unsigned long p = 2; p < 1000 && p * p <= n; ++p) {
    while (mpz_divisible_ui_p(n.get_mpz_t(), p) != 0) {
      ++f[p];
      n /= p;
    }
  }
  factor_into(n, f);
  Factorisation result;
  for (const auto& [p, e] : f) result.push_back({p, e});
  return result;
}

}  // namespace testsupport
