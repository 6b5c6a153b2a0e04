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

namespace audit {

inline constexpr int kMaxOrdinaryLimbs = 15;
inline constexpr int kTermTagMask = 0xFFF;
// A record carries its term's index modulo 4096, and the audit takes the next
// record for the current term when the tags agree: a record more than this
// many terms after the one before it would be read at a term not its own.
inline constexpr int kTermTagSpan = kTermTagMask + 1;

// A file of this many whole words or more is refused.
inline constexpr std::size_t kImageWords = 32000;
// Where that limit is lifted (--no-size-limit), a file of this many bytes or
// more is still refused: the audit of a file holds about four times its
// size in memory, once for each file audited at a time.
inline constexpr std::size_t kNoSizeLimitBytes = std::size_t{64} << 20;

// A file of this many bytes or more is not audited: the limit of the file
// format, unless it is lifted.
inline std::size_t audit_size_limit(bool lifted) { return lifted ? kNoSizeLimitBytes : 2 * kImageWords; }

inline arith::uint record_header(int term, int limbs) {
  return static_cast<arith::uint>(((term & kTermTagMask) << 4) | (limbs & 0xF));
}
inline int header_tag(arith::uint header) { return (header >> 4) & kTermTagMask; }
inline int header_limbs(arith::uint header) { return header & 0xF; }

// Appends the record of `factor` (normal form, at least 2) for term index
// `term`: ordinary for 1 to 15 limbs, extended beyond.
void append_record(std::vector<arith::uint>& image, int term, const arith::word* factor);

// Appends the records of one term from its complete factor list (`count`
// entries of `p` and `alfa`, in any order): each distinct prime above 256, in
// ascending order, except the largest when its exponent is 1. The audit
// divides out the primes up to 256 by itself and takes a prime left over as
// the term's last factor, so neither needs a record.
void append_term_records(std::vector<arith::uint>& image, int term, const arith::big* p, const int* alfa,
                         int count);

// The words as file bytes, low byte first.
std::string image_bytes(const std::vector<arith::uint>& image);

// The whole words of file bytes, low byte first; an odd last byte is not part
// of them.
std::vector<arith::uint> image_words(const std::string& bytes);

}  // namespace audit
