/*
 * Thins a graph to the lowest and highest point of each column, in one pass over runs of
 * neighbouring points that point_column puts in the same column.
 */
#include "text/point_thinning.h"

#include <algorithm>

namespace text {

int point_column(int i, int count, int columns) {
  // At least 1, so that a single point does not divide by zero.
  const long long last = std::max(count - 1, 1);
  return static_cast<int>(static_cast<long long>(i) * columns / last);
}

std::vector<int> kept_points(const std::vector<std::uint8_t>& values, int columns) {
  const int count = static_cast<int>(values.size());
  std::vector<int> kept;
  if (count <= columns + 1) {
    for (int i = 0; i < count; ++i) kept.push_back(i);
    return kept;
  }
  kept.push_back(0);
  for (int i = 0; i < count;) {
    const int column = point_column(i, count, columns);
    int low = i;
    int high = i;
    int j = i + 1;
    for (; j < count && point_column(j, count, columns) == column; ++j) {
      if (values[j] < values[low]) low = j;
      if (values[j] > values[high]) high = j;
    }
    // In index order, and once where low and high coincide or point 0 is already kept.
    for (int k : {std::min(low, high), std::max(low, high)})
      if (k != kept.back()) kept.push_back(k);
    i = j;
  }
  if (kept.back() != count - 1) kept.push_back(count - 1);
  return kept;
}

}  // namespace text
