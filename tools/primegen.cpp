// primegen: writes the prime table file "primetab.bin" (the 6542 primes below
// 65536) in the working directory, where seqaudit looks for it first.
#include "arith.h"
#include "host/library_environment.h"

int main() {
  arith::set_environment(host::library_environment());
  arith::generate_primetable(arith::kPrimeCount);
  return 0;
}
