/*
 * Carries one shrinking cofactor and one factor list through the stages: known primes, then table
 * primes, then the RestFactoring, which is reached only when the table ran out before the cofactor
 * was 1 or shown prime.
 */
#include "generate/term_factoring.h"

namespace generate {

TermOutcome LibraryFactoring::factor(arith::word* rest, text::FactorList& f) {
  switch (arith::factor_completely(rest, watch_, f.p, f.alfa, &f.count)) {
    case arith::FactorEnd::complete:
      return {};
    case arith::FactorEnd::out_of_time:
      return {TermEnd::out_of_time, {}};
    case arith::FactorEnd::stopped:
      break;
  }
  return {TermEnd::stopped, {}};
}

TermOutcome factor_term(const arith::word* n, RestFactoring& rest, text::FactorList& f,
                        const text::FactorList* known) {
  arith::big nn;
  arith::big sr;
  arith::big d;
  arith::UMOV(n, nn);
  // The caller may pass the same list for term after term; entries past the count are leftovers.
  f.count = 0;
  if (known != nullptr) {
    for (int k = 0; k < known->count; ++k) {
      arith::UMOV(known->p[k], d);
      arith::reduce(d, nn, sr, f.p, f.alfa, &f.count);
    }
  }
  const int tried = arith::trial_division(nn, arith::pt, arith::kPrimeCount, arith::TrialEnd::square_root, f.p,
                                          f.alfa, &f.count);
  if (arith::UCMP(nn, arith::one) == 0) return {};

  // Every prime up to the square root of nn was tried: nn is prime.
  if (tried < arith::kPrimeCount) {
    arith::reduce(nn, nn, sr, f.p, f.alfa, &f.count);
    return {};
  }
  // The outcome passes through unchanged, so on an early end `f` still holds the primes found
  // here.
  return rest.factor(nn, f);
}

}  // namespace generate
