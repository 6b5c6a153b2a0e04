// The products of block Lanczos with a sparse matrix M (a row per relation)
// and its transpose, on 64 vectors at once, in chunks that threads run apart.
// Both are gathers, M by rows and M^T by columns, so that each chunk writes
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
  // Each product in `chunks` chunks of nearly equal weight.
  SparseProducts(const SparseMatrix& m, std::size_t chunks);
  std::size_t rows() const { return m_.rows(); }
  std::size_t columns() const { return m_.column_count; }
  std::size_t chunks() const { return row_chunks_.size() - 1; }
  // Chunk k of a pass over the rows: rows [row_begin(k), row_begin(k + 1)).
  std::size_t row_begin(std::size_t chunk) const { return row_chunks_[chunk]; }

  // The dense columns of row i: bit k for the k-th densest column.
  const std::uint64_t* dense() const { return dense_.data(); }

  // Chunk k of y = M^T x in the sparse columns; the dense columns' words of
  // y are left as they are.
  void transposed_chunk(std::size_t chunk, const std::uint64_t* x, std::uint64_t* y) const;
  // Row i of M y, given y in the sparse columns and `dense_y`, the products
  // by the block whose row k is y's word of dense column k (= D^T x when
  // y = M^T x).
  std::uint64_t times_row(std::size_t i, const std::uint64_t* y, const BlockMultiplier& dense_y) const {
    std::uint64_t sum = dense_y(dense_[i]);
    for (std::uint32_t k = sparse_offsets_[i]; k < sparse_offsets_[i + 1]; ++k) sum ^= y[sparse_columns_[k]];
    return sum;
  }

  // The whole products on the pool: y = M^T x with every column, and
  // z = M M^T x (y is scratch of a word per column); D^T x.
  void transposed_times(WorkerPool& pool, const std::uint64_t* x, std::uint64_t* y) const;
  void symmetric_times(WorkerPool& pool, const std::uint64_t* x, std::uint64_t* y, std::uint64_t* z) const;
  Block dense_transposed_times(WorkerPool& pool, const std::uint64_t* x) const;

 private:
  const SparseMatrix& m_;
  std::vector<std::uint32_t> dense_columns_;  // up to 64, the densest
  std::vector<std::uint64_t> dense_;
  std::vector<std::uint32_t> sparse_offsets_;  // M without the dense columns, by rows
  std::vector<std::uint32_t> sparse_columns_;
  std::vector<std::uint32_t> column_offsets_;  // the same by columns: the rows of each
  std::vector<std::uint32_t> column_rows_;
  std::vector<std::size_t> row_chunks_;
  std::vector<std::size_t> column_chunks_;
};

}  // namespace arith::sieve::detail
