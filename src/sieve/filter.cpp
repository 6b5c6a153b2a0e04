#include "sieve/filter.h"

#include <algorithm>
#include <iterator>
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

constexpr std::uint32_t kNone = ~std::uint32_t{0};

// The rows as they are pruned and merged. A merged row keeps the index of
// one of its two rows and takes the other's as a member (a forest of
// members, kept short by path halving); its columns are appended to
// `entries_`.
class Pruning {
 public:
  Pruning(const SparseMatrix& m, std::vector<std::uint32_t> columns, std::uint32_t column_count)
      : entries_(std::move(columns)), begin_(m.offsets.begin(), m.offsets.end() - 1),
        end_(m.offsets.begin() + 1, m.offsets.end()), alive_(m.rows(), 1), parent_(m.rows()),
        count_(column_count, 0), column_start_(column_count + std::size_t{1}, 0), column_rows_(entries_.size()) {
    for (std::size_t i = 0; i < m.rows(); ++i) parent_[i] = static_cast<std::uint32_t>(i);
    for (const std::uint32_t c : entries_) ++count_[c];
    for (std::uint32_t c = 0; c < column_count; ++c) column_start_[c + 1] = column_start_[c] + count_[c];
    std::vector<std::size_t> fill(column_start_.begin(), column_start_.end() - 1);
    for (std::size_t i = 0; i < m.rows(); ++i)
      for (std::size_t k = begin_[i]; k < end_[i]; ++k) column_rows_[fill[entries_[k]]++] = static_cast<std::uint32_t>(i);
    rows_left_ = m.rows();
    live_entries_ = entries_.size();
    for (std::uint32_t c = 0; c < column_count; ++c) {
      if (count_[c] != 0) ++columns_left_;
      counted(c);
    }
  }

  // Takes out the rows alone in a column and merges the two rows of a
  // column of two into their sum, until there are none: a merge takes a row
  // and a column and at least two entries, and each step may leave other
  // columns with one or two rows.
  void settle() {
    for (;;) {
      if (!singletons_.empty()) {
        const std::uint32_t c = singletons_.back();
        singletons_.pop_back();
        std::uint32_t row;
        if (count_[c] == 1 && rows_holding(c, &row, 1) == 1) remove_row(row);
      } else if (!pairs_.empty()) {
        const std::uint32_t c = pairs_.back();
        pairs_.pop_back();
        std::uint32_t rows[2];
        if (count_[c] == 2 && rows_holding(c, rows, 2) == 2) merge(rows[0], rows[1]);
      } else {
        return;
      }
    }
  }

  // Takes the heaviest rows until no more than `spare` rows exceed the
  // columns, and settles what that leaves.
  void trim(std::size_t spare) {
    while (rows_left_ > columns_left_ + spare) {
      std::vector<std::uint32_t> order;
      order.reserve(rows_left_);
      for (std::size_t i = 0; i < alive_.size(); ++i)
        if (alive_[i] != 0) order.push_back(static_cast<std::uint32_t>(i));
      const std::size_t surplus = rows_left_ - columns_left_ - spare;
      std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(surplus), order.end(),
                        [&](std::uint32_t a, std::uint32_t b) {
                          const std::size_t wa = end_[a] - begin_[a];
                          const std::size_t wb = end_[b] - begin_[b];
                          return wa != wb ? wa > wb : a > b;
                        });
      for (std::size_t k = 0; k < surplus; ++k) remove_row(order[k]);
      settle();
    }
  }

  FilteredMatrix result() {
    FilteredMatrix f;
    std::vector<std::uint32_t> number(count_.size(), 0);
    std::uint32_t columns = 0;
    for (std::size_t c = 0; c < count_.size(); ++c)
      if (count_[c] != 0) number[c] = columns++;
    f.matrix.column_count = columns;
    f.matrix.offsets.reserve(rows_left_ + 1);
    std::vector<std::uint32_t> kept(alive_.size(), kNone);
    for (std::size_t i = 0; i < alive_.size(); ++i) {
      if (alive_[i] == 0) continue;
      kept[i] = static_cast<std::uint32_t>(f.matrix.rows());
      for (std::size_t k = begin_[i]; k < end_[i]; ++k) f.matrix.columns.push_back(number[entries_[k]]);
      f.matrix.offsets.push_back(static_cast<std::uint32_t>(f.matrix.columns.size()));
    }
    f.row_of.resize(alive_.size());
    for (std::size_t i = 0; i < alive_.size(); ++i) f.row_of[i] = kept[root(static_cast<std::uint32_t>(i))];
    return f;
  }

 private:
  std::uint32_t root(std::uint32_t i) {
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];
      i = parent_[i];
    }
    return i;
  }

  bool holds(std::uint32_t row, std::uint32_t c) const {
    return std::binary_search(entries_.begin() + static_cast<std::ptrdiff_t>(begin_[row]),
                              entries_.begin() + static_cast<std::ptrdiff_t>(end_[row]), c);
  }

  // Up to `most` distinct live rows that hold column c, into `rows`; how many.
  int rows_holding(std::uint32_t c, std::uint32_t* rows, int most) {
    int found = 0;
    for (std::size_t k = column_start_[c]; k < column_start_[c + 1] && found < most; ++k) {
      const std::uint32_t r = root(column_rows_[k]);
      if (alive_[r] == 0 || std::find(rows, rows + found, r) != rows + found || !holds(r, c)) continue;
      rows[found++] = r;
    }
    return found;
  }

  void counted(std::uint32_t c) {
    if (count_[c] == 1) singletons_.push_back(c);
    if (count_[c] == 2) pairs_.push_back(c);
  }

  void remove_row(std::uint32_t i) {
    alive_[i] = 0;
    --rows_left_;
    live_entries_ -= end_[i] - begin_[i];
    for (std::size_t k = begin_[i]; k < end_[i]; ++k) {
      const std::uint32_t c = entries_[k];
      if (--count_[c] == 0) --columns_left_;
      counted(c);
    }
  }

  // Row a becomes a + b; b one of its members.
  void merge(std::uint32_t a, std::uint32_t b) {
    sum_.clear();
    const auto first = [&](std::uint32_t r) { return entries_.begin() + static_cast<std::ptrdiff_t>(begin_[r]); };
    const auto last = [&](std::uint32_t r) { return entries_.begin() + static_cast<std::ptrdiff_t>(end_[r]); };
    std::set_symmetric_difference(first(a), last(a), first(b), last(b), std::back_inserter(sum_));
    std::set_intersection(first(a), last(a), first(b), last(b), std::back_inserter(both_));
    for (const std::uint32_t c : both_) {
      count_[c] -= 2;
      if (count_[c] == 0) --columns_left_;
      counted(c);
    }
    both_.clear();
    live_entries_ -= (end_[a] - begin_[a]) + (end_[b] - begin_[b]) - sum_.size();
    begin_[a] = entries_.size();
    entries_.insert(entries_.end(), sum_.begin(), sum_.end());
    end_[a] = entries_.size();
    alive_[b] = 0;
    parent_[b] = a;
    --rows_left_;
    if (entries_.size() > 2 * live_entries_ + 4096) compact();
  }

  // Drops the entries of the rows gone and of the rows merged before:
  // the sums of a long run of merges must not pile up.
  void compact() {
    std::vector<std::uint32_t> order;
    order.reserve(rows_left_);
    for (std::size_t i = 0; i < alive_.size(); ++i)
      if (alive_[i] != 0) order.push_back(static_cast<std::uint32_t>(i));
    // In the order of their places, so that each moves down over nothing
    // still to be moved.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return begin_[a] < begin_[b]; });
    std::size_t to = 0;
    for (const std::uint32_t i : order) {
      const std::size_t from = begin_[i];
      begin_[i] = to;
      for (std::size_t k = from; k < end_[i]; ++k) entries_[to++] = entries_[k];
      end_[i] = to;
    }
    entries_.resize(to);
  }

  std::vector<std::uint32_t> entries_;    // the columns of every row, renumbered densely
  std::vector<std::size_t> begin_, end_;  // row i: entries_[begin_[i]] .. entries_[end_[i] - 1]
  std::vector<std::uint8_t> alive_;
  std::vector<std::uint32_t> parent_;     // of a merged row's member: the row it went into
  std::vector<std::uint32_t> count_;      // live rows in each column
  std::vector<std::size_t> column_start_;
  std::vector<std::uint32_t> column_rows_;  // the given rows of each column
  std::vector<std::uint32_t> singletons_, pairs_;  // columns that had one, two rows (looked at again)
  std::vector<std::uint32_t> sum_, both_;
  std::size_t rows_left_ = 0;
  std::size_t columns_left_ = 0;
  std::size_t live_entries_ = 0;  // of the live rows
};

}  // namespace

FilteredMatrix filter(const SparseMatrix& m, std::size_t spare_rows) {
  std::uint32_t column_count = 0;
  std::vector<std::uint32_t> columns = columns_in_use(m, column_count);
  Pruning pruning(m, std::move(columns), column_count);
  pruning.settle();
  pruning.trim(spare_rows);
  return pruning.result();
}

}  // namespace arith::sieve::detail
