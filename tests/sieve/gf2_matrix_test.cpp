// The dependencies of sparse matrices over GF(2): random matrices of the
// shapes the sieve makes and of others, each answer checked row by row (every
// dependency non-empty, its rows summing to zero) and counted against the
// rank that a plain elimination in the test finds; degenerate matrices; the
// same answer on one thread and on four.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "sieve/gf2_matrix.h"

namespace {

using arith::sieve::find_dependencies;
using arith::sieve::SparseMatrix;

void add(SparseMatrix& m, std::vector<std::uint32_t> row) {
  std::sort(row.begin(), row.end());
  m.add_row(row.data(), row.data() + row.size());
}

// Rows of `weight` distinct columns each, column j drawn with a probability
// falling as 1 / (j + 1) when `skewed` (the small primes of a factor base
// divide most relations), uniformly otherwise; then `planted` rows that are
// each the sum of two of those, a dependency each.
SparseMatrix random_matrix(std::size_t rows, std::uint32_t columns, int weight, bool skewed, std::uint64_t seed,
                           std::size_t planted = 0) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  SparseMatrix m;
  m.column_count = columns;
  for (std::size_t i = 0; i < rows; ++i) {
    std::set<std::uint32_t> row;
    while (row.size() < static_cast<std::size_t>(std::min<std::uint32_t>(weight, columns))) {
      const double u = unit(rng);
      const auto j = static_cast<std::uint32_t>(skewed ? std::exp(u * std::log(columns + 1.0)) - 1.0 : u * columns);
      row.insert(std::min(j, columns - 1));
    }
    add(m, {row.begin(), row.end()});
  }
  for (std::size_t k = 0; k < planted; ++k) {
    const std::size_t a = rng() % rows, b = (a + 1 + rng() % (rows - 1)) % rows;
    std::vector<std::uint32_t> sum;
    std::set_symmetric_difference(m.columns.begin() + m.offsets[a], m.columns.begin() + m.offsets[a + 1],
                                  m.columns.begin() + m.offsets[b], m.columns.begin() + m.offsets[b + 1],
                                  std::back_inserter(sum));
    add(m, sum);
  }
  return m;
}

// The rank of a set of bit vectors of `bits` bits, each given by its set
// positions.
std::size_t rank(const std::vector<std::vector<std::uint32_t>>& vectors, std::size_t bits) {
  const std::size_t words = (bits + 63) / 64;
  std::vector<std::vector<std::uint64_t>> basis;  // each with its lowest set bit, distinct
  std::vector<std::size_t> lowest;
  for (const auto& v : vectors) {
    std::vector<std::uint64_t> x(words);
    for (const std::uint32_t b : v) x[b / 64] ^= std::uint64_t{1} << (b % 64);
    for (std::size_t k = 0; k < basis.size(); ++k)
      if ((x[lowest[k] / 64] >> (lowest[k] % 64) & 1) != 0)
        for (std::size_t w = 0; w < words; ++w) x[w] ^= basis[k][w];
    const auto nonzero = std::find_if(x.begin(), x.end(), [](std::uint64_t w) { return w != 0; });
    if (nonzero == x.end()) continue;
    const std::size_t w = static_cast<std::size_t>(nonzero - x.begin());
    lowest.push_back(64 * w + static_cast<std::size_t>(std::countr_zero(*nonzero)));
    basis.push_back(std::move(x));
  }
  return basis.size();
}

std::size_t matrix_rank(const SparseMatrix& m) {
  std::vector<std::vector<std::uint32_t>> rows;
  for (std::size_t i = 0; i < m.rows(); ++i)
    rows.emplace_back(m.columns.begin() + m.offsets[i], m.columns.begin() + m.offsets[i + 1]);
  return rank(rows, m.column_count);
}

// Checks every dependency of `found` against m (non-empty, its rows summing
// to zero, none a sum of the others) and returns how many it holds.
std::size_t checked_dependencies(const SparseMatrix& m, const std::vector<std::uint64_t>& found) {
  EXPECT_EQ(found.size(), m.rows());
  if (found.size() != m.rows()) return 0;
  std::vector<std::vector<std::uint32_t>> dependencies;
  for (int k = 0; k < 64; ++k) {
    std::vector<std::uint32_t> members;
    std::vector<std::uint32_t> columns;  // of all its rows: each must come an even number of times
    for (std::size_t i = 0; i < m.rows(); ++i) {
      if ((found[i] >> k & 1) == 0) continue;
      members.push_back(static_cast<std::uint32_t>(i));
      columns.insert(columns.end(), m.columns.begin() + m.offsets[i], m.columns.begin() + m.offsets[i + 1]);
    }
    if (members.empty()) continue;
    std::sort(columns.begin(), columns.end());
    bool sums_to_zero = columns.size() % 2 == 0;
    for (std::size_t c = 0; sums_to_zero && c < columns.size(); c += 2) sums_to_zero = columns[c] == columns[c + 1];
    EXPECT_TRUE(sums_to_zero) << "dependency " << k << " does not sum to zero";
    dependencies.push_back(std::move(members));
  }
  const std::size_t independent = rank(dependencies, m.rows());
  EXPECT_EQ(independent, dependencies.size()) << "the dependencies are not independent";
  return independent;
}

struct Shape {
  const char* name;
  std::size_t rows;
  std::uint32_t columns;
  int weight;
  bool skewed;
  std::size_t planted;
  friend void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }
};

class RandomMatrices : public ::testing::TestWithParam<Shape> {};

// Whatever the shape, every dependency checks, they are independent, and as
// many come back as the matrix has, up to 64 (with some slack where the rows
// exceed the rank by far more than 64, as the iterative solver may give a few
// less than a full block).
TEST_P(RandomMatrices, EveryDependencyChecksAndEnoughComeBack) {
  const Shape& shape = GetParam();
  for (std::uint64_t seed = 1; seed <= 2; ++seed) {
    const SparseMatrix m = random_matrix(shape.rows, shape.columns, shape.weight, shape.skewed, seed, shape.planted);
    const std::size_t nullity = m.rows() - matrix_rank(m);
    const std::vector<std::uint64_t> found = find_dependencies(m, seed);
    const std::size_t independent = checked_dependencies(m, found);
    if (nullity >= 64) {
      EXPECT_GE(independent, 32u) << shape.name << ", seed " << seed;
    } else {
      EXPECT_EQ(independent, nullity) << shape.name << ", seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RandomMatrices,
    ::testing::Values(Shape{"tiny", 12, 10, 3, false, 0}, Shape{"small_square", 300, 300, 8, false, 0},
                      Shape{"small_excess", 400, 300, 10, true, 0}, Shape{"fewer_rows", 200, 400, 5, false, 3},
                      Shape{"sieve_like", 3200, 3000, 20, true, 0},
                      Shape{"sieve_like_wide_excess", 6000, 5000, 25, true, 0},
                      Shape{"uniform_dense", 1100, 1000, 60, false, 0},
                      Shape{"large_fewer_rows_planted", 2500, 3000, 12, false, 20}),
    [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

// A matrix whose dependencies are known: independent rows (a unit matrix),
// then rows that repeat one of them or sum two of them, each such row adding
// exactly one dependency.
TEST(Dependencies, AsManyAsPlantedBelowABlock) {
  for (const std::size_t planted : {1u, 5u, 63u}) {
    SparseMatrix m;
    m.column_count = 500;
    for (std::uint32_t j = 0; j < m.column_count; ++j) add(m, {j});
    for (std::uint32_t k = 0; k < planted; ++k)
      add(m, k % 2 == 0 ? std::vector<std::uint32_t>{3 * k} : std::vector<std::uint32_t>{k, k + 100});
    EXPECT_EQ(checked_dependencies(m, find_dependencies(m, 7)), planted) << planted << " planted";
  }
}

// Degenerate matrices: none of them may hang or fail, and each gives what it
// has, an all-zero answer when it has nothing.
TEST(Dependencies, DegenerateMatrices) {
  struct Case {
    const char* name;
    SparseMatrix m;
    std::size_t expected;
    bool at_least = false;  // where block Lanczos may bring a few less than a block
  };
  std::vector<Case> cases;
  cases.push_back({"no rows", SparseMatrix{}, 0});
  {
    SparseMatrix m;
    m.column_count = 0;
    for (int i = 0; i < 100; ++i) m.add_row(nullptr, nullptr);
    cases.push_back({"empty rows, no columns", m, 64});
  }
  {
    SparseMatrix m;
    m.column_count = 1000;
    for (std::uint32_t j = 0; j < 200; ++j) add(m, {j, j + 1});
    cases.push_back({"a chain, fewer rows than columns", m, 0});
  }
  {
    SparseMatrix m;
    m.column_count = 5000;
    for (std::uint32_t j = 0; j < 5000; ++j) add(m, {j, (j + 1) % 5000});
    cases.push_back({"a cycle: every column of two rows, all rows in one dependency", m, 1});
  }
  {
    // Each merge down the chain carries the heavy row's thousand columns.
    SparseMatrix m;
    const std::uint32_t n = 20000;
    m.column_count = n + 1000;
    std::vector<std::uint32_t> heavy(1000);
    for (std::uint32_t k = 0; k < 1000; ++k) heavy[k] = n + k;
    std::vector<std::uint32_t> first{0};
    first.insert(first.end(), heavy.begin(), heavy.end());
    add(m, first);
    for (std::uint32_t j = 1; j < n; ++j) add(m, {j - 1, j});
    std::vector<std::uint32_t> last{n - 1};
    last.insert(last.end(), heavy.begin(), heavy.end());
    add(m, last);
    cases.push_back({"a heavy row at each end of a long chain", m, 1});
  }
  {
    // Row 0 merges first with the long last row through the last column;
    // the long cycle's merges then pile up sums until they are compacted,
    // which moves row 0's sum to the front, over the rows after it.
    SparseMatrix m = random_matrix(2000, 1000, 10, false, 3);
    const std::uint32_t cycle = 20000, last = 1000 + cycle;
    m.column_count = last + 1;
    SparseMatrix shaped;
    shaped.column_count = m.column_count;
    add(shaped, {0, last});
    for (std::size_t i = 0; i < m.rows(); ++i)
      add(shaped, {m.columns.begin() + m.offsets[i], m.columns.begin() + m.offsets[i + 1]});
    std::vector<std::uint32_t> wide(1000);
    for (std::uint32_t k = 0; k < 1000; ++k) wide[k] = k;
    wide.push_back(last);
    add(shaped, wide);
    for (std::uint32_t j = 0; j < cycle; ++j) add(shaped, {1000 + j, 1000 + (j + 1) % cycle});
    cases.push_back({"merged rows moved when the merges' sums are compacted", shaped, 32, true});
  }
  {
    SparseMatrix m;
    m.column_count = 50;
    for (std::uint32_t j = 0; j < 50; ++j) add(m, {j});
    m.add_row(nullptr, nullptr);
    cases.push_back({"a unit matrix and one empty row", m, 1});
  }
  {
    SparseMatrix m;
    m.column_count = 30;
    for (int i = 0; i < 3; ++i) add(m, {2, 5, 29});
    cases.push_back({"the same row three times", m, 2});
  }
  {
    SparseMatrix m;
    m.column_count = 1;
    for (int i = 0; i < 200; ++i) add(m, {0});
    cases.push_back({"one column, many rows", m, 64});
  }
  {
    SparseMatrix m;
    m.column_count = 4'000'000'000u;
    add(m, {7, 3'999'999'999u});
    add(m, {7, 3'999'999'999u});
    cases.push_back({"a huge column count", m, 1});
  }
  for (const Case& c : cases) {
    const std::size_t found = checked_dependencies(c.m, find_dependencies(c.m, 1));
    if (c.at_least) {
      EXPECT_GE(found, c.expected) << c.name;
    } else {
      EXPECT_EQ(found, c.expected) << c.name;
    }
  }
}

// The threads share out the work, never the answer.
TEST(Dependencies, SameAnswerOnOneThreadAndOnFour) {
  const SparseMatrix m = random_matrix(5100, 5000, 22, true, 99);
  const std::vector<std::uint64_t> one = find_dependencies(m, 5, 1);
  EXPECT_EQ(find_dependencies(m, 5, 4), one);
  EXPECT_GE(checked_dependencies(m, one), 32u);
}

TEST(Dependencies, MalformedRowsAreRefused) {
  SparseMatrix m;
  m.column_count = 10;
  const std::uint32_t descending[] = {4, 2};
  const std::uint32_t too_large[] = {3, 10};
  EXPECT_THROW(m.add_row(descending, descending + 2), std::invalid_argument);
  EXPECT_THROW(m.add_row(too_large, too_large + 2), std::invalid_argument);
  EXPECT_EQ(m.rows(), 0u);
  m.columns = {1, 2};
  m.offsets = {0, 1};  // one entry short of the columns
  EXPECT_THROW(find_dependencies(m, 1), std::invalid_argument);
}

}  // namespace
