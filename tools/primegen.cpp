// primegen: writes the prime table file "primetab.bin" (the 6542 primes below
// 65536) in the working directory, where seqaudit looks for it first.
#include "arith.h"

int main() {
  arith::generate_primetable(arith::kPrimeCount);
  return 0;
}
