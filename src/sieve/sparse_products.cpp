#include "sieve/sparse_products.h"

namespace arith::sieve::detail {

namespace {

// Bounds that share the entries of `offsets` (n + 1 prefix sums) into parts
// of nearly equal weight.
std::vector<std::size_t> parts_by_weight(const std::vector<std::uint32_t>& offsets, int parts) {
  const std::size_t n = offsets.size() - 1;
  std::vector<std::size_t> bounds(static_cast<std::size_t>(parts) + 1, n);
  bounds[0] = 0;
  std::size_t i = 0;
  for (int k = 1; k < parts; ++k) {
    const std::uint64_t goal = std::uint64_t{offsets.back()} * static_cast<std::uint64_t>(k) / static_cast<std::uint64_t>(parts);
    while (i < n && offsets[i] < goal) ++i;
    bounds[static_cast<std::size_t>(k)] = i;
  }
  return bounds;
}

}  // namespace

SparseProducts::SparseProducts(const SparseMatrix& m, WorkerPool& pool)
    : m_(m), pool_(pool), column_offsets_(m.column_count + std::size_t{1}, 0), column_rows_(m.columns.size()),
      scratch_(m.column_count) {
  for (const std::uint32_t c : m.columns) ++column_offsets_[c + 1];
  for (std::size_t c = 0; c < m.column_count; ++c) column_offsets_[c + 1] += column_offsets_[c];
  std::vector<std::uint32_t> fill(column_offsets_.begin(), column_offsets_.end() - 1);
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k)
      column_rows_[fill[m.columns[k]]++] = static_cast<std::uint32_t>(i);
  row_parts_ = parts_by_weight(m.offsets, pool.size());
  column_parts_ = parts_by_weight(column_offsets_, pool.size());
}

void SparseProducts::transposed_times(const std::uint64_t* x, std::uint64_t* y) const {
  pool_.run([&](int part) {
    const std::uint32_t* rows = column_rows_.data();
    for (std::size_t c = column_parts_[part]; c < column_parts_[part + 1]; ++c) {
      std::uint64_t sum = 0;
      for (std::uint32_t k = column_offsets_[c]; k < column_offsets_[c + 1]; ++k) sum ^= x[rows[k]];
      y[c] = sum;
    }
  });
}

void SparseProducts::times(const std::uint64_t* y, std::uint64_t* z) const {
  pool_.run([&](int part) {
    const std::uint32_t* columns = m_.columns.data();
    for (std::size_t i = row_parts_[part]; i < row_parts_[part + 1]; ++i) {
      std::uint64_t sum = 0;
      for (std::uint32_t k = m_.offsets[i]; k < m_.offsets[i + 1]; ++k) sum ^= y[columns[k]];
      z[i] = sum;
    }
  });
}

void SparseProducts::symmetric_times(const std::uint64_t* x, std::uint64_t* z) {
  transposed_times(x, scratch_.data());
  times(scratch_.data(), z);
}

}  // namespace arith::sieve::detail
