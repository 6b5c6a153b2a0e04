// Word access shared by the kernel and the library's low-level code. Limbs are
// stored in signed words but are always digits 0 .. 65535, so every read goes
// through `uint`; a product of single limbs is formed in 32 bits, one of four
// limbs taken together (kernel/limb64.h) in 128.
#pragma once

#include <cstdint>

#include "arith.h"

namespace arith::detail {

inline uint limb(const word* x, int k) { return static_cast<uint>(x[k]); }
inline void set_limb(word* x, int k, std::uint32_t v) {
  x[k] = static_cast<word>(static_cast<uint>(v & 0xFFFFu));
}
// The limb count of a magnitude, whose word 0 is a pure byte length: read
// without the sign mask of `limb_count`, which cost two instructions in each
// of the walk's thousands of trial divisions of a term.
inline int magnitude_limbs(const word* x) { return static_cast<uint>(x[0]) >> 1; }
inline void set_length(word* x, int limbs) { x[0] = static_cast<word>(2 * limbs); }
// The limbs of x in use among its first n: the zero limbs on top dropped,
// but at least one.
inline int normal_length(const word* x, int n) {
  while (n > 1 && x[n] == 0) --n;
  return n;
}

}  // namespace arith::detail
