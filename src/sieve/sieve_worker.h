// The sieve of one thread: polynomial families (one A, its 2^(s-1) B values
// in Gray-code order), each polynomial's interval sieved block by block,
// and the candidates confirmed into relations.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "sieve/factor_base.h"
#include "sieve/parameters.h"
#include "sieve/words.h"

namespace arith::sieve {

inline constexpr int kBlockBits = 15;
inline constexpr std::uint32_t kBlock = 1u << kBlockBits;  // the first-level cache's 32 KiB

// What every thread reads and none writes.
struct Setup {
  Words n;
  Words kn;
  FactorBase fb;
  Parameters par;
  std::uint32_t interval = 0;  // 2M, a whole number of blocks
  std::uint32_t half = 0;      // M
  double target_bits = 0;      // log2 of the ideal A, sqrt(2kN) / M
  std::vector<std::uint8_t> logp;
  std::uint8_t start = 0;      // the byte each sieve position starts from
  int small_end = 2;           // entries 2 .. small_end - 1 are not sieved
  int split_end = 2;           // entries from here on are sieved over the whole interval
  int medium_end = 2;          // entries from here on are sieved by buckets
  std::uint64_t large1 = 0;    // bound of a single large prime
  std::uint64_t large2 = 0;    // bound of a product of two
  std::uint64_t seed = 0;
  std::vector<int> multiplier_primes;  // the entries of the primes of k
  // Entries from here on exceed the interval: each root hits it once at most.
  int beyond_interval = 2;
  // The base's primes and their reciprocals as floats, padded with ones to
  // a multiple of 8 entries, for the vectorised test of which primes divide
  // a candidate.
  std::vector<float> prime_float;
  std::vector<float> reciprocal_float;
  // The range of the base from which A's primes are drawn, and their count.
  int a_first = 0;
  int a_last = 0;
  int a_primes = 0;
};

// Prepares what the setup derives from n, its multiplier and the
// parameters once the base is built.
void complete_setup(Setup& s);

// A relation as a thread finds it, before the merge.
struct Found {
  std::vector<std::uint64_t> y;
  std::vector<std::uint32_t> factors;
  std::uint64_t l1 = 1;
  std::uint64_t l2 = 1;
};

class SieveWorker {
 public:
  explicit SieveWorker(const Setup& setup);
  // Sieves family `index` (the same index, the same A). `take` receives the
  // relations of each polynomial as it is done; sieving ends early once
  // `done` is set.
  template <class Take>
  void sieve_family(std::uint64_t index, const std::atomic<bool>& done, Take take) {
    if (!start_family(index)) return;
    const std::uint32_t polys = 1u << (q_.size() - 1);
    for (std::uint32_t i = 0; i < polys && !done.load(std::memory_order_relaxed); ++i) {
      if (i > 0) next_polynomial(i);
      found_.clear();
      sieve_polynomial();
      take(found_);
    }
  }

 private:
  bool start_family(std::uint64_t index);
  void next_polynomial(std::uint32_t i);
  void sieve_polynomial();
  void candidate(std::uint32_t j);

  const Setup& s_;
  int size_;
  // The family.
  Words a_;
  std::vector<int> q_;  // indexes of A's primes in the base
  std::vector<Words> b_parts_;
  Words b_;
  std::vector<std::uint32_t> delta_;  // 2 B_l / A mod p, (s - 1) rows of the base's size
  std::vector<std::uint8_t> special_; // 1: confirmed by division, not by roots
  std::vector<std::uint8_t> logp_;    // the setup's, A's primes and k's left out
  // The polynomial: the roots of Q as positions of the interval.
  std::vector<std::uint32_t> root1_;
  std::vector<std::uint32_t> root2_;
  std::vector<std::uint32_t> next1_;
  std::vector<std::uint32_t> next2_;
  // The bucket of each block: (index << kBlockBits | offset) of each hit of
  // the primes from medium_end on, at most bucket_room_ a block.
  std::vector<std::uint32_t> buckets_;
  std::vector<std::uint32_t> bucket_fill_;
  std::size_t bucket_room_ = 0;
  std::vector<std::uint8_t> sieve_;  // the whole interval, a few blocks
  std::vector<std::uint32_t> candidates_at_;
  struct Hit {
    std::uint32_t position;
    std::uint32_t index;
  };
  std::vector<Hit> hits_;  // the bucket's primes at the candidates
  std::vector<Found> found_;
  std::vector<std::uint32_t> factors_;
};

}  // namespace arith::sieve
