// The sieve's linear algebra on matrices of the sizes that numbers of 60, 80
// and 100 digits give: random rows of 20 to 40 entries, column j drawn with a
// probability falling as 1 / (j + 1) (the small primes divide most
// relations), a few more rows than columns, as the sieve hands them over.
// For each size: the time of find_dependencies (median of the rounds) on one
// thread and on --threads, the peak memory it adds to the process, and the
// dependencies found (every one checked by the solver before it returns).
//
//   bench_gf2 [--digits=60,80,100] [--rounds=3] [--threads=8]
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "quantile.h"
#include "sieve/gf2_matrix.h"
#include "take_option.h"

namespace {

using arith::sieve::SparseMatrix;

struct Size {
  int digits;
  std::uint32_t columns;
};

// Factor bases of about these sizes serve numbers of these digits.
constexpr Size kSizes[] = {{60, 12000}, {70, 25000}, {80, 50000}, {90, 80000}, {100, 120000}};

SparseMatrix sieve_shaped(std::uint32_t columns, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> weight(20, 40);
  SparseMatrix m;
  m.column_count = columns;
  const std::size_t rows = columns + 96;
  m.columns.reserve(rows * 30);
  m.offsets.reserve(rows + 1);
  std::vector<std::uint32_t> row;
  for (std::size_t i = 0; i < rows; ++i) {
    row.clear();
    const int w = weight(rng);
    while (row.size() < static_cast<std::size_t>(w)) {
      const double j = std::exp(unit(rng) * std::log(columns + 1.0)) - 1.0;
      row.push_back(std::min(static_cast<std::uint32_t>(j), columns - 1));
      std::sort(row.begin(), row.end());
      row.erase(std::unique(row.begin(), row.end()), row.end());
    }
    m.add_row(row.data(), row.data() + row.size());
  }
  return m;
}

// The process's resident memory and its peak, in kB, from /proc.
long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// Starts the peak anew at the present resident memory (Linux: clear_refs 5).
bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5" << std::flush;
  return static_cast<bool>(clear);
}

int dependencies_in(const std::vector<std::uint64_t>& found) {
  std::uint64_t used = 0;
  for (const std::uint64_t w : found) used |= w;
  return std::popcount(used);
}

struct Measure {
  double seconds;
  long added_kb;
  int dependencies;
};

Measure measure(const SparseMatrix& m, int threads, std::uint64_t seed) {
  const bool peak_known = reset_peak();
  const long before = status_kb("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::uint64_t> found = arith::sieve::find_dependencies(m, seed, threads);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak = status_kb("VmHWM:");
  return {seconds, peak_known && before >= 0 && peak >= 0 ? peak - before : -1, dependencies_in(found)};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> digits = bench::numbers_of(bench::take_option(argc, argv, "--digits=", "60,80,100"));
  const int rounds = std::max(1, std::stoi(bench::take_option(argc, argv, "--rounds=", "3")));
  const int threads = std::max(1, std::stoi(bench::take_option(argc, argv, "--threads=", "8")));
  if (argc > 1) {
    std::fprintf(stderr, "usage: bench_gf2 [--digits=60,80,100] [--rounds=3] [--threads=8]\n");
    return 2;
  }
  std::printf("%6s %8s %8s %9s %12s %12s %10s %5s\n", "digits", "rows", "columns", "entries", "1 thread s",
              (std::to_string(threads) + " threads s").c_str(), "added MB", "deps");
  for (const int d : digits) {
    const auto size = std::find_if(std::begin(kSizes), std::end(kSizes), [d](const Size& s) { return s.digits == d; });
    if (size == std::end(kSizes)) {
      std::fprintf(stderr, "bench_gf2: no matrix size for %d digits\n", d);
      return 2;
    }
    const SparseMatrix m = sieve_shaped(size->columns, static_cast<std::uint64_t>(d));
    std::vector<double> one, many;
    long added_kb = 0;
    int fewest = 64;
    for (int r = 0; r < rounds; ++r) {
      const Measure a = measure(m, 1, static_cast<std::uint64_t>(r));
      const Measure b = measure(m, threads, static_cast<std::uint64_t>(r));
      one.push_back(a.seconds);
      many.push_back(b.seconds);
      added_kb = std::max({added_kb, a.added_kb, b.added_kb});
      fewest = std::min({fewest, a.dependencies, b.dependencies});
    }
    std::printf("%6d %8zu %8u %9zu %12.3f %12.3f %10.1f %5d\n", d, m.rows(), m.column_count, m.columns.size(),
                bench::median(one), bench::median(many), static_cast<double>(added_kb) / 1024.0, fewest);
    std::fflush(stdout);
  }
}
