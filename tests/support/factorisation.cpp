#include "support/factorisation.h"

namespace testsupport {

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

}  // namespace testsupport
