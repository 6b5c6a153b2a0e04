// Word access shared by the kernel and the library's low-level code. Limbs are
// stored in signed words but are always digits 0 .. 65535, so every read goes
// through `uint` and every product is formed in 32 bits.
#pragma once

#include <cstdint>

#include "arith.h"

namespace arith::detail {

inline uint limb(const word* x, int k) { return static_cast<uint>(x[k]); }
inline void set_limb(word* x, int k, std::uint32_t v) {
  x[k] = static_cast<word>(static_cast<uint>(v & 0xFFFFu));
}
// Word 0 of a magnitude is a pure byte length.
inline int limb_count(const word* x) { return static_cast<uint>(x[0]) >> 1; }
inline void set_length(word* x, int limbs) { x[0] = static_cast<word>(2 * limbs); }
inline bool is_zero(const word* x) { return x[0] == 2 && x[1] == 0; }

}  // namespace arith::detail
