// Parity, random words and random numbers below a bound.
#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limbs.h"
#include "library/environment.h"

namespace arith {

int odd(const word* n) { return static_cast<uint>(n[1]) & 1; }

int rand16() {
  // The source gives 15 bits; two draws, the first shifted, fill 16.
  const unsigned a = static_cast<unsigned>(environment::random15());
  const unsigned b = static_cast<unsigned>(environment::random15());
  return static_cast<int>(((a << 1) ^ b) & 0xFFFFu);
}

void BigRand(const word* k, word* r) {
  ARITH_EXPECT(contract::magnitude(k) && !is_zero(k) && r != k);
  const int limbs = limb_count(k);
  for (int i = 1; i <= limbs; ++i) r[i] = static_cast<word>(rand16());
  r[0] = static_cast<word>(2 * detail::normal_length(r, limbs));
  // The quotient of an L-limb number by an L-limb bound has one limb, but
  // udiv may store up to two.
  big dummy_quot;
  udiv(r, k, dummy_quot, r);
}

}  // namespace arith
