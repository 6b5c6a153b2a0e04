// Blocks of 64 vectors over GF(2), one 64-bit word per coordinate (bit k of
// word i: coordinate i of vector k), and the 64 x 64 matrices that combine
// them (word r: row r, bit k: column k).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace arith::sieve::detail {

using Block = std::array<std::uint64_t, 64>;

Block unit_block();
Block operator*(const Block& a, const Block& b);
Block operator+(const Block& a, const Block& b);
// a diag(mask) and diag(mask) a: the columns, the rows outside the mask cleared.
Block masked(const Block& a, std::uint64_t mask);
Block masked_rows(const Block& a, std::uint64_t mask);
bool is_zero(const Block& a);
Block transposed(const Block& a);

// Sums x^T y over coordinates [begin, end) into `sum`, a table of 8 x 256
// words that inner_product_of folds into the 64 x 64 product; tables of parts
// of the coordinates may be added before the fold.
using InnerTable = std::array<std::uint64_t, 8 * 256>;
inline void add_inner_product(std::uint64_t x, std::uint64_t y, InnerTable& sum) {
  // Entry [256 b + v] gathers the words y whose x has byte b equal to v.
  for (int b = 0; b < 8; ++b) sum[256 * static_cast<unsigned>(b) + (x >> (8 * b) & 255)] ^= y;
}
void add_inner_products(const std::uint64_t* x, const std::uint64_t* y, std::size_t begin, std::size_t end,
                        InnerTable& sum);
// Clobbers the table.
Block fold(InnerTable& sum);

// The products x b of words x with one matrix b, a byte of x at a time.
class BlockMultiplier {
 public:
  explicit BlockMultiplier(const Block& b);
  std::uint64_t operator()(std::uint64_t x) const {
    return table_[0][x & 255] ^ table_[1][x >> 8 & 255] ^ table_[2][x >> 16 & 255] ^ table_[3][x >> 24 & 255] ^
           table_[4][x >> 32 & 255] ^ table_[5][x >> 40 & 255] ^ table_[6][x >> 48 & 255] ^ table_[7][x >> 56];
  }

 private:
  std::array<std::array<std::uint64_t, 256>, 8> table_;
};

}  // namespace arith::sieve::detail
