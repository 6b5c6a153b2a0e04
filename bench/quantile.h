// Figures of the rounds of a comparison: a benchmark beside a peer runs both
// sides round after round, alternating, and reports the median of the
// per-round ratios with its quartiles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace bench {

// The value at fraction q of the sorted values, interpolated (0.5 is the
// median, 0.25 and 0.75 the quartiles).
inline double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (at - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

inline double median(std::vector<double> v) { return quantile(std::move(v), 0.5); }

}  // namespace bench
