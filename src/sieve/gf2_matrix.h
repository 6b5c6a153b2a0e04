#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace arith::sieve {

// Rows of a sparse matrix over GF(2), one per relation: row i has a 1 in each of
// columns[offsets[i]] .. columns[offsets[i + 1] - 1], ascending, no repeats, each
// below column_count.
struct SparseMatrix {
  std::uint32_t column_count = 0;
  std::vector<std::uint32_t> offsets{0};  // rows() + 1 entries
  std::vector<std::uint32_t> columns;
  std::size_t rows() const { return offsets.size() - 1; }
  void add_row(const std::uint32_t* first, const std::uint32_t* last);  // appends one row
};

// Combinations of rows that sum to zero: one word per row, bit k of word i set when
// row i belongs to dependency k. The set bits describe up to 64 dependencies, each a
// non-empty set of rows whose sum is zero; a bit position no row has is unused.
// Fewer (or none) come back when the matrix has fewer. The result depends only on the
// matrix and the seed, never on `threads` (1 or more worker threads to use).
std::vector<std::uint64_t> find_dependencies(const SparseMatrix& m, std::uint64_t seed,
                                             int threads = 1);

}  // namespace arith::sieve
