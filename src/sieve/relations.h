// The relations of a sieve run, merged from every thread: (A x + B)^2 = the
// product of the listed primes of the base times up to two large primes, mod
// kN. Duplicates are dropped as they come. The partial relations, those with
// large primes, are edges of a graph whose vertices are the large primes and
// 1; each cycle of it is a combination in which every large prime appears
// an even number of times, as good as a relation without one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace arith::sieve {

class Relations {
 public:
  // One relation: |A x + B| in yn digits, the indexes of the base's primes
  // with repeats for powers (index 0 for the sign), and the large primes
  // (1 where there is none, l1 <= l2). false when it was a duplicate.
  bool add(const std::uint64_t* y, int yn, const std::uint32_t* factors, int count, std::uint64_t l1,
           std::uint64_t l2);

  // Relations without large primes, and independent cycles of the partial
  // ones: together the rows the matrix can have.
  std::size_t full() const { return full_.size(); }
  std::size_t cycles() const { return cycles_; }
  std::size_t partial() const { return partial_.size(); }
  std::size_t found() const { return full_.size() + cycles_; }
  std::size_t size() const { return large_.size(); }
  std::size_t bytes() const;

  // The combinations: each a list of relation numbers whose product has
  // every large prime to an even power; full relations first, then a
  // cycle each.
  std::vector<std::vector<std::uint32_t>> combinations() const;

  const std::uint64_t* y(std::uint32_t r) const { return &y_[y_at_[r]]; }
  int y_digits(std::uint32_t r) const { return static_cast<int>(y_at_[r + 1] - y_at_[r]); }
  const std::uint32_t* factors(std::uint32_t r) const { return &factors_[factors_at_[r]]; }
  int factor_count(std::uint32_t r) const { return static_cast<int>(factors_at_[r + 1] - factors_at_[r]); }
  std::uint64_t large(std::uint32_t r, int which) const { return large_[r][which]; }

 private:
  std::uint32_t vertex(std::uint64_t prime);
  std::uint32_t root(std::uint32_t v);

  std::vector<std::uint64_t> y_;
  std::vector<std::size_t> y_at_{0};
  std::vector<std::uint32_t> factors_;
  std::vector<std::size_t> factors_at_{0};
  std::vector<std::array<std::uint64_t, 2>> large_;
  std::unordered_set<std::uint64_t> seen_;
  std::vector<std::uint32_t> full_;
  std::vector<std::uint32_t> partial_;
  // The graph: vertex 0 is 1; a union-find forest counts the cycles.
  std::unordered_map<std::uint64_t, std::uint32_t> vertex_of_;
  std::vector<std::uint32_t> parent_{0};
  std::size_t cycles_ = 0;
};

}  // namespace arith::sieve
