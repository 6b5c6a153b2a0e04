#include "sieve/filter.h"

#include <algorithm>
#include <utility>

namespace arith::sieve::detail {

std::vector<std::uint32_t> columns_in_use(const SparseMatrix& m, std::uint32_t& count) {
  std::vector<std::uint32_t> renumbered(m.columns.size());
  if (m.column_count <= 2 * m.columns.size() + 1024) {
    std::vector<std::uint32_t> number(m.column_count, 0);
    for (const std::uint32_t c : m.columns) number[c] = 1;
    count = 0;
    for (std::uint32_t& n : number) n = n != 0 ? count++ : 0;
    for (std::size_t k = 0; k < m.columns.size(); ++k) renumbered[k] = number[m.columns[k]];
  } else {
    std::vector<std::uint32_t> used(m.columns);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    count = static_cast<std::uint32_t>(used.size());
    for (std::size_t k = 0; k < m.columns.size(); ++k)
      renumbered[k] = static_cast<std::uint32_t>(std::lower_bound(used.begin(), used.end(), m.columns[k]) - used.begin());
  }
  return renumbered;
}

namespace {

class Pruning {
 public:
  Pruning(const SparseMatrix& m, std::vector<std::uint32_t> columns, std::uint32_t column_count)
      : m_(m), columns_(std::move(columns)), alive_(m.rows(), 1), count_(column_count, 0),
        column_start_(column_count + std::size_t{1}, 0), column_rows_(columns_.size()) {
    for (const std::uint32_t c : columns_) ++count_[c];
    for (std::uint32_t c = 0; c < column_count; ++c) column_start_[c + 1] = column_start_[c] + count_[c];
    std::vector<std::uint32_t> fill(column_start_.begin(), column_start_.end() - 1);
    for (std::size_t i = 0; i < m.rows(); ++i)
      for (std::uint32_t k = m.offsets[i]; k < m.offsets[i + 1]; ++k)
        column_rows_[fill[columns_[k]]++] = static_cast<std::uint32_t>(i);
    rows_left_ = m.rows();
    for (std::uint32_t c = 0; c < column_count; ++c) {
      if (count_[c] != 0) ++columns_left_;
      if (count_[c] == 1) singletons_.push_back(c);
    }
  }

  void remove_singletons() {
    while (!singletons_.empty()) {
      const std::uint32_t c = singletons_.back();
      singletons_.pop_back();
      if (count_[c] != 1) continue;
      for (std::uint32_t k = column_start_[c]; k < column_start_[c + 1]; ++k)
        if (alive_[column_rows_[k]] != 0) {
          remove_row(column_rows_[k]);
          break;
        }
    }
  }

  // Takes the heaviest rows until no more than `spare` rows exceed the
  // columns, and the singletons that leaves.
  void trim(std::size_t spare) {
    while (rows_left_ > columns_left_ + spare) {
      std::vector<std::uint32_t> order;
      order.reserve(rows_left_);
      for (std::size_t i = 0; i < m_.rows(); ++i)
        if (alive_[i] != 0) order.push_back(static_cast<std::uint32_t>(i));
      const std::size_t surplus = rows_left_ - columns_left_ - spare;
      std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(surplus), order.end(),
                        [&](std::uint32_t a, std::uint32_t b) {
                          const std::uint32_t wa = m_.offsets[a + 1] - m_.offsets[a];
                          const std::uint32_t wb = m_.offsets[b + 1] - m_.offsets[b];
                          return wa != wb ? wa > wb : a > b;
                        });
      for (std::size_t k = 0; k < surplus; ++k) remove_row(order[k]);
      remove_singletons();
    }
  }

  FilteredMatrix result() const {
    FilteredMatrix f;
    std::vector<std::uint32_t> number(count_.size(), 0);
    std::uint32_t columns = 0;
    for (std::size_t c = 0; c < count_.size(); ++c)
      if (count_[c] != 0) number[c] = columns++;
    f.matrix.column_count = columns;
    f.matrix.offsets.reserve(rows_left_ + 1);
    f.row_index.reserve(rows_left_);
    for (std::size_t i = 0; i < m_.rows(); ++i) {
      if (alive_[i] == 0) continue;
      for (std::uint32_t k = m_.offsets[i]; k < m_.offsets[i + 1]; ++k) f.matrix.columns.push_back(number[columns_[k]]);
      f.matrix.offsets.push_back(static_cast<std::uint32_t>(f.matrix.columns.size()));
      f.row_index.push_back(static_cast<std::uint32_t>(i));
    }
    return f;
  }

 private:
  void remove_row(std::uint32_t i) {
    alive_[i] = 0;
    --rows_left_;
    for (std::uint32_t k = m_.offsets[i]; k < m_.offsets[i + 1]; ++k) {
      const std::uint32_t c = columns_[k];
      if (--count_[c] == 1) singletons_.push_back(c);
      if (count_[c] == 0) --columns_left_;
    }
  }

  const SparseMatrix& m_;
  std::vector<std::uint32_t> columns_;  // m's columns, renumbered densely
  std::vector<std::uint8_t> alive_;
  std::vector<std::uint32_t> count_;    // alive rows in each column
  std::vector<std::uint32_t> column_start_;
  std::vector<std::uint32_t> column_rows_;
  std::vector<std::uint32_t> singletons_;
  std::size_t rows_left_ = 0;
  std::size_t columns_left_ = 0;
};

}  // namespace

FilteredMatrix filter(const SparseMatrix& m, std::size_t spare_rows) {
  std::uint32_t column_count = 0;
  std::vector<std::uint32_t> columns = columns_in_use(m, column_count);
  Pruning pruning(m, std::move(columns), column_count);
  pruning.remove_singletons();
  pruning.trim(spare_rows);
  return pruning.result();
}

}  // namespace arith::sieve::detail
