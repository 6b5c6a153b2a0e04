/*
 * Splits a sparse bit matrix into one dense word per row and two index lists of the remaining
 * entries, by rows and by columns, then multiplies by it and its transpose on a worker pool. The
 * constructor builds everything; the products only read it, so a chunk writes just the output
 * words of its own columns or rows. M^T x takes a pass over the sparse columns and one for D^T x,
 * and M M^T x needs both results complete before its last pass over the rows.
 */
#include "sieve/sparse_products.h"

#include <algorithm>
#include <numeric>

namespace arith::sieve::detail {

namespace {

// A column goes to the dense word when it has at least this many entries
// per 64 rows: then the byte tables cost less than the gathers they save.
constexpr std::size_t kDenseShare = 6;

// Bounds that share the entries of `offsets` (n + 1 prefix sums, each item
// weighing `extra` more) into chunks of nearly equal weight.
std::vector<std::size_t> chunks_by_weight(const std::vector<std::uint32_t>& offsets, std::size_t extra,
                                          std::size_t chunks) {
  const std::size_t n = offsets.size() - 1;
  std::vector<std::size_t> bounds(chunks + 1, n);
  bounds[0] = 0;
  const std::uint64_t total = offsets.back() + extra * n;
  std::size_t i = 0;
  // The goals rise with k, so i never moves back. Offsets {0, 4, 4, 10} with extra 1 and 2 chunks
  // weigh 13 in total: the goal 6 stops at i = 2, giving items 0-1 (weight 6) and item 2 (weight
  // 7). A heavy item or more chunks than items repeats a bound, which makes an empty chunk.
  for (std::size_t k = 1; k < chunks; ++k) {
    const std::uint64_t goal = total * k / chunks;
    while (i < n && offsets[i] + extra * i < goal) ++i;
    bounds[k] = i;
  }
  return bounds;
}

}  // namespace

SparseProducts::SparseProducts(const SparseMatrix& m, std::size_t chunks) : m_(m), dense_(m.rows(), 0) {
  std::vector<std::uint32_t> count(m.column_count, 0);
  for (const std::uint32_t c : m.columns) ++count[c];
  std::vector<std::uint32_t> order(m.column_count);
  std::iota(order.begin(), order.end(), 0u);
  const std::size_t candidates = std::min<std::size_t>(64, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(candidates), order.end(),
                    [&](std::uint32_t a, std::uint32_t b) { return count[a] != count[b] ? count[a] > count[b] : a < b; });
  std::vector<int> dense_bit(m.column_count, -1);
  // Counts fall along `order`, so the first column under the threshold ends the search. With 6400
  // rows a column needs 600 entries.
  for (std::size_t k = 0; k < candidates && count[order[k]] * std::size_t{64} >= kDenseShare * m.rows(); ++k) {
    dense_bit[order[k]] = static_cast<int>(k);
    dense_columns_.push_back(order[k]);
  }

  sparse_offsets_.reserve(m.rows() + 1);
  sparse_columns_.reserve(m.columns.size());
  sparse_offsets_.push_back(0);
  column_offsets_.assign(m.column_count + std::size_t{1}, 0);
  for (std::size_t i = 0; i < m.rows(); ++i) {
    for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k) {
      const std::uint32_t c = m.columns[k];
      if (dense_bit[c] >= 0) {
        // Needs each column at most once per row: OR keeps a repeated entry, while the XOR of the
        // sparse part would cancel it.
        dense_[i] |= std::uint64_t{1} << dense_bit[c];
      } else {
        sparse_columns_.push_back(c);
        // Counted one place up, so that the prefix sums below turn counts into starts. Dense
        // columns keep an empty range.
        ++column_offsets_[c + 1];
      }
    }
    sparse_offsets_.push_back(static_cast<std::uint32_t>(sparse_columns_.size()));
  }
  for (std::size_t c = 0; c < m.column_count; ++c) column_offsets_[c + 1] += column_offsets_[c];
  column_rows_.resize(sparse_columns_.size());
  std::vector<std::uint32_t> fill(column_offsets_.begin(), column_offsets_.end() - 1);
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::uint32_t k = sparse_offsets_[i]; k < sparse_offsets_[i + 1]; ++k)
      column_rows_[fill[sparse_columns_[k]]++] = static_cast<std::uint32_t>(i);
  // A row's dense word costs about as much as 8 entries.
  row_chunks_ = chunks_by_weight(sparse_offsets_, 8, std::max<std::size_t>(chunks, 1));
  column_chunks_ = chunks_by_weight(column_offsets_, 1, std::max<std::size_t>(chunks, 1));
}

void SparseProducts::transposed_chunk(std::size_t chunk, const std::uint64_t* x, std::uint64_t* y) const {
  // A dense column's range is empty, so its word of y becomes 0 here.
  for (std::size_t c = column_chunks_[chunk]; c < column_chunks_[chunk + 1]; ++c) {
    std::uint64_t sum = 0;
    for (std::uint32_t k = column_offsets_[c]; k < column_offsets_[c + 1]; ++k) sum ^= x[column_rows_[k]];
    y[c] = sum;
  }
}

Block SparseProducts::dense_transposed_times(WorkerPool& pool, const std::uint64_t* x) const {
  // One table per slot, not per chunk: chunks run in the same slot accumulate together, and the
  // folded blocks are added at the end.
  std::vector<InnerTable> tables(static_cast<std::size_t>(pool.slots()));
  std::vector<Block> sums(tables.size());
  pool.run(
      chunks(),
      [&](int slot, std::size_t chunk) {
        add_inner_products(dense_.data(), x, row_begin(chunk), row_begin(chunk + 1), tables[static_cast<std::size_t>(slot)]);
      },
      [&](int slot) { sums[static_cast<std::size_t>(slot)] = fold(tables[static_cast<std::size_t>(slot)]); });
  Block sum{};
  for (const Block& s : sums) sum = sum + s;
  return sum;
}

void SparseProducts::transposed_times(WorkerPool& pool, const std::uint64_t* x, std::uint64_t* y) const {
  pool.run(chunks(), [&](int, std::size_t chunk) { transposed_chunk(chunk, x, y); });
  const Block dense = dense_transposed_times(pool, x);
  // Must follow the sparse pass, which would overwrite these words with 0.
  for (std::size_t k = 0; k < dense_columns_.size(); ++k) y[dense_columns_[k]] = dense[k];
}

void SparseProducts::symmetric_times(WorkerPool& pool, const std::uint64_t* x, std::uint64_t* y,
                                     std::uint64_t* z) const {
  pool.run(chunks(), [&](int, std::size_t chunk) { transposed_chunk(chunk, x, y); });
  // The dense columns' share goes through this block, so their words in y stay 0 and times_row
  // never reads them. x is still read after y is written, so the two must not overlap.
  const BlockMultiplier dense_y(dense_transposed_times(pool, x));
  pool.run(chunks(), [&](int, std::size_t chunk) {
    for (std::size_t i = row_begin(chunk); i < row_begin(chunk + 1); ++i) z[i] = times_row(i, y, dense_y);
  });
}

}  // namespace arith::sieve::detail
