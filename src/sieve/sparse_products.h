// The products of block Lanczos with a sparse matrix M (a row per relation)
// and its transpose, on 64 vectors at once, in parts that threads run apart.
// Both are gathers, M by rows and M^T by columns, so that each part writes
// only its own words. The densest columns (the smallest primes, the sign)
// are kept apart as one word per row: their share of M^T x is the 64 x 64
// product D^T x, which a pass over the rows gathers into a table by bytes,
// and their share of M y a table look-up per byte of the row's word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sieve/gf2_block.h"
#include "sieve/gf2_matrix.h"
#include "sieve/worker_pool.h"

namespace arith::sieve::detail {

class SparseProducts {
 public:
  SparseProducts(const SparseMatrix& m, int parts);
  std::size_t rows() const { return m_.rows(); }
  std::size_t columns() const { return m_.column_count; }
  int parts() const { return static_cast<int>(row_parts_.size()) - 1; }
  // Part k covers rows [row_begin(k), row_begin(k + 1)).
  std::size_t row_begin(int part) const { return row_parts_[static_cast<std::size_t>(part)]; }

  // The dense columns of row i: bit k for column dense_columns()[k].
  const std::uint64_t* dense() const { return dense_.data(); }

  // Part k of y = M^T x in the sparse columns; the dense columns' words of y
  // are left as they are.
  void transposed_part(int part, const std::uint64_t* x, std::uint64_t* y) const;
  // Row i of M y, given y in the sparse columns and `dense_y`, the products
  // by the block whose row k is y's word of dense column k (= D^T x when
  // y = M^T x).
  std::uint64_t times_row(std::size_t i, const std::uint64_t* y, const BlockMultiplier& dense_y) const {
    std::uint64_t sum = dense_y(dense_[i]);
    for (std::uint32_t k = sparse_offsets_[i]; k < sparse_offsets_[i + 1]; ++k) sum ^= y[sparse_columns_[k]];
    return sum;
  }

  // The whole products on the pool: y = M^T x with every column, and
  // z = M M^T x (y is scratch of a word per column).
  void transposed_times(WorkerPool& pool, const std::uint64_t* x, std::uint64_t* y) const;
  void symmetric_times(WorkerPool& pool, const std::uint64_t* x, std::uint64_t* y, std::uint64_t* z) const;
  // D^T x, a table per part added up.
  Block dense_transposed_times(WorkerPool& pool, const std::uint64_t* x) const;

 private:
  const SparseMatrix& m_;
  std::vector<std::uint32_t> dense_columns_;  // up to 64, the densest
  std::vector<std::uint64_t> dense_;
  std::vector<std::uint32_t> sparse_offsets_;  // M without the dense columns, by rows
  std::vector<std::uint32_t> sparse_columns_;
  std::vector<std::uint32_t> column_offsets_;  // the same by columns: the rows of each
  std::vector<std::uint32_t> column_rows_;
  std::vector<std::size_t> row_parts_;
  std::vector<std::size_t> column_parts_;
};

}  // namespace arith::sieve::detail
