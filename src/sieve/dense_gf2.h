// Dense matrices over GF(2) in 64-bit words and their elimination: the whole
// solution of a small system, and the last steps of block Lanczos, where a few
// blocks of 64 vectors are combined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sieve/gf2_matrix.h"

namespace arith::sieve::detail {

// Column j of a row is bit j % 64 of the row's word j / 64; the bits past the
// last column stay zero.
class DenseMatrix {
 public:
  DenseMatrix(std::size_t rows, std::size_t columns)
      : rows_(rows), columns_(columns), words_((columns + 63) / 64), bits_(rows * words_) {}
  std::size_t rows() const { return rows_; }
  std::size_t columns() const { return columns_; }
  std::size_t words() const { return words_; }
  std::uint64_t* row(std::size_t i) { return bits_.data() + i * words_; }
  const std::uint64_t* row(std::size_t i) const { return bits_.data() + i * words_; }
  bool test(std::size_t i, std::size_t j) const { return (row(i)[j / 64] >> (j % 64) & 1) != 0; }
  void flip(std::size_t i, std::size_t j) { row(i)[j / 64] ^= std::uint64_t{1} << (j % 64); }

 private:
  std::size_t rows_;
  std::size_t columns_;
  std::size_t words_;
  std::vector<std::uint64_t> bits_;
};

// Brings m to reduced row echelon form by row operations and returns the pivot
// column of rows 0, 1, ... (as many as the rank); the rows after them are zero.
std::vector<std::uint32_t> reduce_to_echelon(DenseMatrix& m);

// A basis of the vectors u with m u = 0, for m as reduce_to_echelon left it
// with `pivots`: one vector for each of the first `limit` columns without a
// pivot. Row j of the result holds entry j of each vector (bit t: vector t),
// so the result has m.columns() rows and at most `limit` columns.
DenseMatrix null_basis(const DenseMatrix& m, const std::vector<std::uint32_t>& pivots, std::size_t limit);

// The product a b, a.columns() == b.rows().
DenseMatrix multiply(const DenseMatrix& a, const DenseMatrix& b);

// Up to 64 independent dependencies of m's rows (a word per row, as
// find_dependencies gives them), by elimination on m's transpose held
// densely: for matrices of a few thousand rows and columns at most.
std::vector<std::uint64_t> dependencies_by_elimination(const SparseMatrix& m);

}  // namespace arith::sieve::detail
