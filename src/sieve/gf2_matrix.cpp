#include "sieve/gf2_matrix.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "sieve/block_lanczos.h"
#include "sieve/dense_gf2.h"
#include "sieve/filter.h"
#include "sieve/sparse_products.h"
#include "sieve/worker_pool.h"

namespace arith::sieve {

void SparseMatrix::add_row(const std::uint32_t* first, const std::uint32_t* last) {
  for (const std::uint32_t* c = first; c != last; ++c)
    if (*c >= column_count || (c != first && c[-1] >= *c))
      throw std::invalid_argument("a row's columns must ascend and lie below the column count");
  if (columns.size() + static_cast<std::size_t>(last - first) > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a sparse matrix holds fewer than 2^32 entries");
  columns.insert(columns.end(), first, last);
  offsets.push_back(static_cast<std::uint32_t>(columns.size()));
}

namespace {

// Rows beyond the columns that the filter keeps: block Lanczos brings up to
// 64 dependencies out of a null space that is at least this large.
constexpr std::size_t kSpareRows = 128;
// Up to this many rows (after the filter) dense elimination is the faster.
constexpr std::size_t kDenseRows = 1000;
// Starts of block Lanczos tried before the best of them is taken, and up to
// how many rows elimination then takes over.
constexpr int kLanczosStarts = 4;
constexpr std::size_t kDenseFallbackRows = 4000;
constexpr std::size_t kRowsPerThread = 1500;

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

// Clears every bit of `dependencies` whose rows do not sum to zero: what
// comes back has been seen to hold, whatever went wrong on the way.
void keep_true_dependencies(const SparseMatrix& m, std::vector<std::uint64_t>& dependencies) {
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> columns = detail::columns_in_use(m, count);
  std::vector<std::uint64_t> sums(count, 0);
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k) sums[columns[k]] ^= dependencies[i];
  std::uint64_t broken = 0;
  for (const std::uint64_t s : sums) broken |= s;
  for (std::uint64_t& d : dependencies) d &= ~broken;
}

// How many dependencies make a run of block Lanczos good enough not to try
// another start: nearly a block where the rows exceed the columns by more
// than that, else what the excess promises (there may be more).
int enough(const SparseMatrix& m) {
  const std::size_t excess = m.rows() > m.column_count ? m.rows() - m.column_count : 0;
  return static_cast<int>(std::min<std::size_t>(excess, 48));
}

std::vector<std::uint64_t> solve(const SparseMatrix& m, std::uint64_t seed, int threads) {
  if (m.rows() <= kDenseRows) return detail::dependencies_by_elimination(m);
  // A thread for every 1500 rows at most: the passes of a smaller matrix
  // are over before more threads have found their work.
  const std::size_t useful = m.rows() / kRowsPerThread + 1;
  detail::WorkerPool pool(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), useful)));
  // Chunks enough for a thread held back to delay a small share of a pass,
  // none so small that its share of the passes' fixed costs shows.
  const std::size_t chunks = std::min<std::size_t>(4 * static_cast<std::size_t>(pool.slots()), m.rows() / 256 + 1);
  const detail::SparseProducts products(m, chunks);
  detail::LanczosResult best;
  for (int start = 0; start < kLanczosStarts; ++start) {
    const std::uint64_t start_seed = seed + static_cast<std::uint64_t>(start) * 0x9E3779B97F4A7C15u;
    detail::LanczosResult run = detail::block_lanczos(products, start_seed, pool);
    const bool good = run.ended_cleanly && run.count >= enough(m);
    if (run.count > best.count || best.dependencies.empty()) best = std::move(run);
    if (good) return best.dependencies;
  }
  // Every start was unlucky: what elimination finds, where that is cheap.
  if (m.rows() <= kDenseFallbackRows) return detail::dependencies_by_elimination(m);
  return best.dependencies;
}

}  // namespace

std::vector<std::uint64_t> find_dependencies(const SparseMatrix& m, std::uint64_t seed, int threads) {
  check_shape(m);
  const detail::FilteredMatrix filtered = detail::filter(m, kSpareRows);
  const std::vector<std::uint64_t> found = solve(filtered.matrix, seed, threads);
  std::vector<std::uint64_t> dependencies(m.rows(), 0);
  for (std::size_t i = 0; i < m.rows(); ++i)
    if (filtered.row_of[i] < found.size()) dependencies[i] = found[filtered.row_of[i]];
  keep_true_dependencies(m, dependencies);
  return dependencies;
}

}  // namespace arith::sieve
