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

bool is_zero(const Block& a) {
  std::uint64_t any = 0;
  for (const std::uint64_t w : a) any |= w;
  return any == 0;
}

void add_inner_products(const std::uint64_t* x, const std::uint64_t* y, std::size_t begin, std::size_t end,
                        InnerTable& sum) {
  // Entry [8 b + v] gathers y[i] for every i whose byte b of x[i] is v.
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint64_t xi = x[i];
    const std::uint64_t yi = y[i];
    for (int b = 0; b < 8; ++b) sum[256 * b + (xi >> (8 * b) & 255)] ^= yi;
  }
}

Block fold(const InnerTable& sum) {
  Block product{};
  for (int b = 0; b < 8; ++b)
    for (int v = 1; v < 256; ++v) {
      const std::uint64_t y = sum[256 * b + v];
      if (y == 0) continue;
      for (unsigned bits = static_cast<unsigned>(v); bits != 0; bits &= bits - 1)
        product[8 * b + std::countr_zero(bits)] ^= y;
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
