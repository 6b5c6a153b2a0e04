// Before the solution: the rows that cannot belong to any dependency, and
// those beyond what the dependencies need, taken out of the matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sieve/gf2_matrix.h"

namespace arith::sieve::detail {

struct FilteredMatrix {
  SparseMatrix matrix;               // the rows kept, their columns renumbered from 0 in order
  std::vector<std::uint32_t> row_of;  // for each row of the given matrix: the row kept it went into, or ~0
};

// A row holding a column that no other row holds (a singleton) is in no
// dependency: such rows go, again and again, as each one taken may leave
// others alone in a column. The two rows of a column that only they hold
// are in a dependency together or not at all: they become one row, their
// sum, which saves a row, a column and at least two entries. Columns left
// empty go too. Where the rows still exceed the columns by more than
// `spare_rows`, the heaviest rows go, which makes the solution's products
// cheaper. A dependency of what is left is one of the given matrix, each
// row kept standing for the given rows that went into it.
FilteredMatrix filter(const SparseMatrix& m, std::size_t spare_rows);

// m's entries with the columns in use numbered densely from 0, in order, and
// in `count` how many there are: the given column count may be far above
// the number of entries.
std::vector<std::uint32_t> columns_in_use(const SparseMatrix& m, std::uint32_t& count);

}  // namespace arith::sieve::detail
