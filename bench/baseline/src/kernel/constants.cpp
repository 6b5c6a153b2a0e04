/*
 * Shared one-limb magnitudes, and the multipliers SHIFTLEFT uses to shift limbs.
 */
#include "arith.h"

namespace arith {

// Word 0 is the byte length, so even zero keeps one limb.
const word zero[2] = {2, 0};
const word one[2] = {2, 1};
const word two[2] = {2, 2};
const word five[2] = {2, 5};
const word ten[2] = {2, 10};

const uint powers_of_two[16] = {1,   2,   4,    8,    16,   32,   64,    128,
                                256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

}  // namespace arith
