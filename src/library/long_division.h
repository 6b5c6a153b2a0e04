// Long division on 64-bit words, the core of `udiv`, for the library's
// internals that already hold their numbers as 64-bit words.
#pragma once

#include "kernel/limb64.h"

namespace arith::detail {

// Words of the longest dividend: 98 limbs shifted by up to 52 more.
inline constexpr int kDivisionWords = 38;

// quotient = x / d and remainder = x mod d, words least significant first.
// x has nx words (nx <= kDivisionWords), d has nd words (1 <= nd <= nx) with
// d[nd - 1] != 0. quotient receives nx - nd + 1 words, remainder nd words.
// Outputs must not overlap the inputs.
void divide_words(const u64* x, int nx, const u64* d, int nd, u64* quotient, u64* remainder);

// The same in place: u has nx words and room for one more, d has nd words
// and is normalised where it stands; the remainder is left in u[0 .. nd).
void divide_in_place(u64* u, int nx, u64* d, int nd, u64* quotient);

}  // namespace arith::detail
