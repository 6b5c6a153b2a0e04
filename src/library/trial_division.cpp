// Trial division by a list of primes, for the walk's primes above 256, the
// factoring drivers' first step and the tools that factor terms.
#include "arith.h"
#include "kernel/contracts.h"

namespace arith {

int trial_division(word* n, const uint* primes, int count, TrialEnd end, big* p, int* alfa, int* q) {
  ARITH_EXPECT(contract::magnitude(n, kBigLimbs) && !is_zero(n) && count >= 0 && *q >= 0);
  big f;
  if (end == TrialEnd::last_prime) {
    // Without a bound no root is needed, and none is taken.
    for (int i = 0; i < count; ++i) {
      if (TDIV1(n, primes[i]) != 0) continue;
      uint_to_number(primes[i], f);
      reduce_without_root(f, n, p, alfa, q);
    }
    return count;
  }
  big root;
  BigUnsSqrt(n, root);
  int i = 0;
  for (; i < count; ++i) {
    if (limb_count(root) == 1 && static_cast<uint>(root[1]) < primes[i]) break;
    if (TDIV1(n, primes[i]) != 0) continue;
    uint_to_number(primes[i], f);
    reduce(f, n, root, p, alfa, q);
  }
  return i;
}

}  // namespace arith
