// Whether the processor has the instructions of the MULX Montgomery kernels.
#include "library/montgomery_mulx.h"

#if ARITH_MULX_KERNELS
#include <cpuid.h>
#endif

namespace arith::detail {

bool mulx_adx_supported() {
#if ARITH_MULX_KERNELS
  // Leaf 7, sub-leaf 0: BMI2 (of which MULX is part) is bit 8 of ebx, ADX
  // bit 19. A processor without leaf 7 has neither.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx >> 8 & 1u) != 0 && (ebx >> 19 & 1u) != 0;
#else
  return false;
#endif
}

// Until this is set, which is before main, a power takes the portable
// kernels, which are right everywhere.
bool use_mulx_kernels = mulx_adx_supported();

}  // namespace arith::detail
