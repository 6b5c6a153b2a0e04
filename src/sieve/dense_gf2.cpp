/*
 * Elimination reduces a matrix in place and yields its pivot columns, from which null_basis reads
 * null vectors straight off the reduced rows. The two must therefore stay paired: null_basis gives
 * null vectors only for a reduced matrix with its own pivots. The sparse entry point chains them
 * on the transpose, while multiply works independently of both.
 */
#include "sieve/dense_gf2.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace arith::sieve::detail {

std::vector<std::uint32_t> reduce_to_echelon(DenseMatrix& m) {
  std::vector<std::uint32_t> pivots;
  const std::size_t words = m.words();
  std::size_t rank = 0;
  for (std::size_t column = 0; column < m.columns() && rank < m.rows(); ++column) {
    const std::size_t word = column / 64;
    const std::uint64_t bit = std::uint64_t{1} << (column % 64);
    std::size_t found = rank;
    while (found < m.rows() && (m.row(found)[word] & bit) == 0) ++found;
    // A column without a pivot leaves rank as it is, so the same row is tried on the next column.
    if (found == m.rows()) continue;
    if (found != rank) std::swap_ranges(m.row(found), m.row(found) + words, m.row(rank));
    // The rows below the pivots are zero left of this column, so the pivot
    // row is too, and the words before its own need not be added.
    const std::uint64_t* pivot = m.row(rank);
    // Rows above the pivot are cleared too, leaving one set bit in each pivot column; null_basis
    // depends on this.
    for (std::size_t i = 0; i < m.rows(); ++i) {
      std::uint64_t* target = m.row(i);
      if (i == rank || (target[word] & bit) == 0) continue;
      for (std::size_t k = word; k < words; ++k) target[k] ^= pivot[k];
    }
    pivots.push_back(static_cast<std::uint32_t>(column));
    ++rank;
  }
  return pivots;
}

DenseMatrix null_basis(const DenseMatrix& m, const std::vector<std::uint32_t>& pivots, std::size_t limit) {
  std::vector<std::uint32_t> free_columns;
  std::size_t next_pivot = 0;
  for (std::uint32_t column = 0; column < m.columns() && free_columns.size() < limit; ++column) {
    // Pivots ascend, so one cursor tells pivot columns from free ones.
    if (next_pivot < pivots.size() && pivots[next_pivot] == column) {
      ++next_pivot;
      continue;
    }
    free_columns.push_back(column);
  }
  DenseMatrix basis(m.columns(), free_columns.size());
  for (std::size_t t = 0; t < free_columns.size(); ++t) {
    const std::uint32_t f = free_columns[t];
    basis.flip(f, t);
    // Row p forces entry pivots[p] to equal its bit in column f, the other free entries being
    // zero. With pivots {0, 2}, f = 1 and row 0 = 110, entries 0 and 1 are set and cancel.
    for (std::size_t p = 0; p < pivots.size(); ++p)
      if (m.test(p, f)) basis.flip(pivots[p], t);
  }
  return basis;
}

DenseMatrix multiply(const DenseMatrix& a, const DenseMatrix& b) {
  DenseMatrix product(a.rows(), b.columns());
  const std::size_t words = b.words();
  for (std::size_t i = 0; i < a.rows(); ++i) {
    std::uint64_t* out = product.row(i);
    const std::uint64_t* in = a.row(i);
    for (std::size_t w = 0; w < a.words(); ++w) {
      // Each step drops the lowest set bit: 101 in binary adds rows 0 and 2 of b. A stray bit past
      // a's last column would index beyond b.
      for (std::uint64_t bits = in[w]; bits != 0; bits &= bits - 1) {
        const std::uint64_t* add = b.row(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        for (std::size_t k = 0; k < words; ++k) out[k] ^= add[k];
      }
    }
  }
  return product;
}

}  // namespace arith::sieve::detail

namespace arith::sieve::detail {

std::vector<std::uint64_t> dependencies_by_elimination(const SparseMatrix& m) {
  // A row per column of m, a column per row of m: its null vectors are the
  // dependencies.
  DenseMatrix transposed(m.column_count, m.rows());
  // Flipping makes a column listed twice in a row cancel, as addition over GF(2) requires.
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k) transposed.flip(m.columns[k], i);
  const std::vector<std::uint32_t> pivots = reduce_to_echelon(transposed);
  const DenseMatrix basis = null_basis(transposed, pivots, 64);
  std::vector<std::uint64_t> dependencies(m.rows(), 0);
  // With no free column the basis has zero words per row, so there is no word 0 to read and the
  // result stays all zero.
  if (basis.columns() > 0)
    for (std::size_t i = 0; i < m.rows(); ++i) dependencies[i] = basis.row(i)[0];
  return dependencies;
}

}  // namespace arith::sieve::detail
