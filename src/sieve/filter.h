// Before the solution: the rows that cannot belong to any dependency, and
// those beyond what the dependencies need, taken out of the matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sieve/gf2_matrix.h"

namespace arith::sieve::detail {

struct FilteredMatrix {
  SparseMatrix matrix;                   // the rows kept, their columns renumbered from 0 in order
  std::vector<std::uint32_t> row_index;  // the row of the given matrix each row kept was
};

// A row holding a column that no other row holds (a singleton) is in no
// dependency: such rows go, again and again, as each one taken may leave
// others alone in a column. Columns left empty go too. Where the rows still
// exceed the columns by more than `spare_rows`, the heaviest rows go, which
// makes the solution's products cheaper; every dependency of what is left is
// one of the given matrix.
FilteredMatrix filter(const SparseMatrix& m, std::size_t spare_rows);

// m's entries with the columns in use numbered densely from 0, in order, and
// in `count` how many there are: the given column count may be far above
// the number of entries.
std::vector<std::uint32_t> columns_in_use(const SparseMatrix& m, std::uint32_t& count);

}  // namespace arith::sieve::detail
