#include "sieve/gf2_matrix.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "sieve/dense_gf2.h"

namespace arith::sieve {

void SparseMatrix::add_row(const std::uint32_t* first, const std::uint32_t* last) {
  for (const std::uint32_t* c = first; c != last; ++c)
    if (*c >= column_count || (c != first && c[-1] >= *c))
      throw std::invalid_argument("a row's columns must ascend and lie below the column count");
  columns.insert(columns.end(), first, last);
  offsets.push_back(static_cast<std::uint32_t>(columns.size()));
}

namespace {

void check_shape(const SparseMatrix& m) {
  if (m.offsets.empty() || m.offsets.front() != 0 || m.offsets.back() != m.columns.size())
    throw std::invalid_argument("the row offsets do not match the columns");
  for (std::size_t i = 0; i < m.rows(); ++i) {
    if (m.offsets[i] > m.offsets[i + 1]) throw std::invalid_argument("the row offsets must not decrease");
    for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k)
      if (m.columns[k] >= m.column_count || (k > m.offsets[i] && m.columns[k - 1] >= m.columns[k]))
        throw std::invalid_argument("a row's columns must ascend and lie below the column count");
  }
}

// Clears every bit of `dependencies` whose rows do not sum to zero.
void keep_true_dependencies(const SparseMatrix& m, std::vector<std::uint64_t>& dependencies) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> terms;
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k) terms.emplace_back(m.columns[k], dependencies[i]);
  std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::uint64_t broken = 0;
  for (std::size_t k = 0; k < terms.size();) {
    std::uint64_t sum = 0;
    const std::uint32_t column = terms[k].first;
    for (; k < terms.size() && terms[k].first == column; ++k) sum ^= terms[k].second;
    broken |= sum;
  }
  for (std::uint64_t& d : dependencies) d &= ~broken;
}

}  // namespace

std::vector<std::uint64_t> find_dependencies(const SparseMatrix& m, std::uint64_t /*seed*/, int /*threads*/) {
  check_shape(m);
  // The transpose, densely, of the columns in use: a row per such column of
  // m, a column per row of m; its null vectors are the dependencies.
  std::vector<std::uint32_t> used(m.columns);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  detail::DenseMatrix transposed(used.size(), m.rows());
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k)
      transposed.flip(static_cast<std::size_t>(std::lower_bound(used.begin(), used.end(), m.columns[k]) - used.begin()), i);
  const std::vector<std::uint32_t> pivots = detail::reduce_to_echelon(transposed);
  const detail::DenseMatrix basis = detail::null_basis(transposed, pivots, 64);
  std::vector<std::uint64_t> dependencies(m.rows());
  if (basis.columns() > 0)
    for (std::size_t i = 0; i < m.rows(); ++i) dependencies[i] = basis.row(i)[0];
  keep_true_dependencies(m, dependencies);
  return dependencies;
}

}  // namespace arith::sieve
