// The integer addition chains of PRAC.
#include "library/prac.h"

#include <utility>

namespace arith::detail {

namespace {

// The chain's start r = k v is tried for several v near 1 / phi and the
// cheapest taken.
constexpr double kRatios[] = {0.61803398874989485, 0.72360679774997897, 0.58017872829546410,
                              0.63283980608870629, 0.61242994950949500, 0.62018198080741576};

std::uint64_t start_at(std::uint64_t k, double v) {
  return static_cast<std::uint64_t>(static_cast<double>(k) * v + 0.5);
}

// The cost of the chain for k from the start r; more than any real chain
// when it does not end at d = e = 1.
int chain_cost(std::uint64_t k, std::uint64_t r) {
  std::uint64_t d = k - r;
  std::uint64_t e = 2 * r - k;
  int cost = kPracDouble + kPracAdd;
  while (d != e) {
    if (d < e) std::swap(d, e);
    int rule;
    cost += prac_rule(d, e, rule);
  }
  return d == 1 ? cost : 1 << 30;
}

// The cheapest start for each odd prime, the same for every curve: kept for
// the primes below the table's room, in the order stage 1 meets them.
class PracStarts {
 public:
  static constexpr int kRoom = 1 << 17;  // odd primes up to 1.78e6

  // k is the index-th odd prime.
  std::uint64_t start(int index, std::uint64_t k) {
    if (index < known_) return start_at(k, kRatios[best_[index]]);
    int best = 0;
    int best_cost = chain_cost(k, start_at(k, kRatios[0]));
    for (int i = 1; i < static_cast<int>(sizeof kRatios / sizeof kRatios[0]); ++i) {
      const int cost = chain_cost(k, start_at(k, kRatios[i]));
      if (cost < best_cost) {
        best_cost = cost;
        best = i;
      }
    }
    if (index == known_ && index < kRoom) best_[known_++] = static_cast<std::uint8_t>(best);
    return start_at(k, kRatios[best]);
  }

 private:
  int known_ = 0;
  std::uint8_t best_[kRoom];
};

// Each thread has its own, as of every table the curves keep.
thread_local PracStarts starts;

}  // namespace

std::uint64_t prac_start(int index, std::uint64_t k) { return starts.start(index, k); }

}  // namespace arith::detail
