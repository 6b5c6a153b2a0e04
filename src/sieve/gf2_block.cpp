#include "sieve/gf2_block.h"

#include <bit>

namespace arith::sieve::detail {

Block unit_block() {
  Block u{};
  for (int r = 0; r < 64; ++r) u[r] = std::uint64_t{1} << r;
  return u;
}

Block operator*(const Block& a, const Block& b) {
  const BlockMultiplier times_b(b);
  Block product;
  for (int r = 0; r < 64; ++r) product[r] = times_b(a[r]);
  return product;
}

Block operator+(const Block& a, const Block& b) {
  Block sum;
  for (int r = 0; r < 64; ++r) sum[r] = a[r] ^ b[r];
  return sum;
}

Block masked(const Block& a, std::uint64_t mask) {
  Block m;
  for (int r = 0; r < 64; ++r) m[r] = a[r] & mask;
  return m;
}

Block masked_rows(const Block& a, std::uint64_t mask) {
  Block m;
  for (int r = 0; r < 64; ++r) m[r] = (mask >> r & 1) != 0 ? a[r] : 0;
  return m;
}

bool is_zero(const Block& a) {
  std::uint64_t any = 0;
  for (const std::uint64_t w : a) any |= w;
  return any == 0;
}

Block transposed(const Block& a) {
  Block t{};
  for (int r = 0; r < 64; ++r)
    for (std::uint64_t bits = a[r]; bits != 0; bits &= bits - 1) t[std::countr_zero(bits)] |= std::uint64_t{1} << r;
  return t;
}

void add_inner_products(const std::uint64_t* x, const std::uint64_t* y, std::size_t begin, std::size_t end,
                        InnerTable& sum) {
  for (std::size_t i = begin; i < end; ++i) add_inner_product(x[i], y[i], sum);
}

Block fold(InnerTable& sum) {
  // Row 8 b + k is the sum of the entries of byte b whose bit k is set: the
  // upper half of the entries for the top bit, then the halves added
  // together, which leaves the same question one bit shorter.
  Block product{};
  for (int b = 0; b < 8; ++b) {
    std::uint64_t* t = sum.data() + 256 * b;
    for (int k = 7; k >= 0; --k) {
      const int half = 1 << k;
      std::uint64_t row = 0;
      for (int v = 0; v < half; ++v) {
        row ^= t[half + v];
        t[v] ^= t[half + v];
      }
      product[8 * b + k] = row;
    }
  }
  return product;
}

BlockMultiplier::BlockMultiplier(const Block& b) {
  for (int k = 0; k < 8; ++k) {
    table_[k][0] = 0;
    for (unsigned v = 1; v < 256; ++v) table_[k][v] = table_[k][v & (v - 1)] ^ b[8 * k + std::countr_zero(v)];
  }
}

}  // namespace arith::sieve::detail
