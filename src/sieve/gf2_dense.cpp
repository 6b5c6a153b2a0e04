// A plain solver behind the GF(2) interface: singletons pruned, then dense
// Gaussian elimination with the history of each row, on 64-bit words. It
// serves the sizes whose matrices are a few thousand rows.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sieve/gf2_matrix.h"

namespace arith::sieve {

void SparseMatrix::add_row(const std::uint32_t* first, const std::uint32_t* last) {
  columns.insert(columns.end(), first, last);
  offsets.push_back(static_cast<std::uint32_t>(columns.size()));
}

std::vector<std::uint64_t> find_dependencies(const SparseMatrix& m, std::uint64_t, int) {
  using u64 = std::uint64_t;
  const std::size_t rows = m.rows();
  std::vector<u64> result(rows, 0);
  // Rows with a column no other row has are in no dependency.
  std::vector<char> alive(rows, 1);
  std::vector<std::uint32_t> weight(m.column_count);
  for (bool changed = true; changed;) {
    changed = false;
    std::fill(weight.begin(), weight.end(), 0);
    for (std::size_t i = 0; i < rows; ++i)
      if (alive[i])
        for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k) ++weight[m.columns[k]];
    for (std::size_t i = 0; i < rows; ++i) {
      if (!alive[i]) continue;
      for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k)
        if (weight[m.columns[k]] == 1) {
          alive[i] = 0;
          changed = true;
          break;
        }
    }
  }
  std::vector<std::uint32_t> column_of(m.column_count, 0);
  std::uint32_t used = 0;
  for (std::uint32_t c = 0; c < m.column_count; ++c) column_of[c] = weight[c] != 0 ? used++ : 0;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < rows; ++i)
    if (alive[i]) kept.push_back(i);
  // More rows than columns and 64 give every dependency wanted.
  if (kept.size() > used + 64) kept.resize(used + 64);
  const std::size_t n = kept.size();
  if (n == 0) return result;
  const std::size_t width = (used + 63) / 64 + 1;
  const std::size_t history = (n + 63) / 64;
  const std::size_t stride = width + history;
  std::vector<u64> bits(n * stride, 0);
  for (std::size_t r = 0; r < n; ++r) {
    u64* row = &bits[r * stride];
    const std::size_t i = kept[r];
    for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k) {
      const std::uint32_t c = column_of[m.columns[k]];
      row[c / 64] ^= u64{1} << (c % 64);
    }
    row[width + r / 64] |= u64{1} << (r % 64);
  }
  std::vector<char> pivot(n, 0);
  for (std::uint32_t c = 0; c < used; ++c) {
    const std::size_t w = c / 64;
    const u64 bit = u64{1} << (c % 64);
    std::size_t p = n;
    for (std::size_t r = 0; r < n; ++r)
      if (!pivot[r] && (bits[r * stride + w] & bit) != 0) {
        p = r;
        break;
      }
    if (p == n) continue;
    pivot[p] = 1;
    const u64* prow = &bits[p * stride];
    for (std::size_t r = 0; r < n; ++r) {
      if (r == p || pivot[r]) continue;
      u64* row = &bits[r * stride];
      if ((row[w] & bit) == 0) continue;
      for (std::size_t k = w; k < stride; ++k) row[k] ^= prow[k];
    }
  }
  int found = 0;
  for (std::size_t r = 0; r < n && found < 64; ++r) {
    if (pivot[r]) continue;
    const u64* h = &bits[r * stride + width];
    bool any = false;
    for (std::size_t j = 0; j < n; ++j)
      if ((h[j / 64] >> (j % 64) & 1) != 0) {
        result[kept[j]] |= u64{1} << found;
        any = true;
      }
    if (any) ++found;
  }
  return result;
}

}  // namespace arith::sieve
