// The word format of a sequence file. A file is nothing but factor records,
// each a header word followed by the limbs of one stored factor, every word
// stored low byte first:
//   ordinary record   header ((term & 0xFFF) << 4) | L, then L limbs (1 <= L <= 15)
//   extended record   header ((term & 0xFFF) << 4) | 0, then a count C, then C limbs
// Limbs are base 65536, least significant first. The extended form holds the
// factors of 16 limbs or more that other tools write.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arith.h"

namespace checker {

inline constexpr int kMaxOrdinaryLimbs = 15;
inline constexpr int kTermTagMask = 0xFFF;

// A file of this many whole words or more is refused.
inline constexpr std::size_t kImageWords = 32000;

inline arith::uint record_header(int term, int limbs) {
  return static_cast<arith::uint>(((term & kTermTagMask) << 4) | (limbs & 0xF));
}
inline int header_tag(arith::uint header) { return (header >> 4) & kTermTagMask; }
inline int header_limbs(arith::uint header) { return header & 0xF; }

// Appends the record of `factor` (normal form, at least 2) for term index
// `term`: ordinary for 1 to 15 limbs, extended beyond.
void append_record(std::vector<arith::uint>& image, int term, const arith::word* factor);

// The words as file bytes, low byte first.
std::string image_bytes(const std::vector<arith::uint>& image);

// The whole words of file bytes, low byte first; an odd last byte is not part
// of them.
std::vector<arith::uint> image_words(const std::string& bytes);

}  // namespace checker
