// The products of block Lanczos with a sparse matrix M (a row per relation)
// and its transpose, on 64 vectors at once. Both are kept as gathers, M by
// rows and M^T by columns, so that each part of a product writes only its own
// words and the parts run on threads of their own without sharing any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sieve/gf2_matrix.h"
#include "sieve/worker_pool.h"

namespace arith::sieve::detail {

class SparseProducts {
 public:
  SparseProducts(const SparseMatrix& m, WorkerPool& pool);
  std::size_t rows() const { return m_.rows(); }
  std::size_t columns() const { return m_.column_count; }

  // y = M^T x: x has a word per row, y one per column.
  void transposed_times(const std::uint64_t* x, std::uint64_t* y) const;
  // z = M y: y has a word per column, z one per row.
  void times(const std::uint64_t* y, std::uint64_t* z) const;
  // z = M M^T x, through a scratch word per column.
  void symmetric_times(const std::uint64_t* x, std::uint64_t* z);

 private:
  const SparseMatrix& m_;
  WorkerPool& pool_;
  std::vector<std::uint32_t> column_offsets_;  // M^T by rows: the rows of each column, ascending
  std::vector<std::uint32_t> column_rows_;
  std::vector<std::size_t> row_parts_;         // part k: rows [row_parts_[k], row_parts_[k + 1])
  std::vector<std::size_t> column_parts_;
  std::vector<std::uint64_t> scratch_;
};

}  // namespace arith::sieve::detail
