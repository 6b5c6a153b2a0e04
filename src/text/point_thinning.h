// Which points of a graph to draw when there are more than its width holds.
// Points are spread over the columns of the plot by index; where several
// share a column, a line through all of them draws no more than one through
// the lowest and the highest, so those two are kept and the others go. The
// first and the last point are always kept: the graph begins at the start
// and ends where the sequence ends. The page's own script does the same with
// the same integer arithmetic, so that both draw the same graph.
#pragma once

#include <cstdint>
#include <vector>

namespace text {

// The column of point `i` of `count` over `columns` + 1 columns (0 to
// `columns`): point 0 in column 0, the last in column `columns`.
int point_column(int i, int count, int columns);

// The indexes of the points of `values` to draw over `columns` + 1 columns,
// ascending: every point when there are no more than the columns, else the
// first, the last, and of each column the first point of its lowest value
// and the first of its highest.
std::vector<int> kept_points(const std::vector<std::uint8_t>& values, int columns);

}  // namespace text
