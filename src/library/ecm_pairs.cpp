// The plan of stage 2's products; see ecm_pairs.h.
#include "library/ecm_pairs.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <mutex>

namespace arith::detail {

namespace {

constexpr long kD = kStage2D;

// Whether v is prime to D = 2 3 5 7 11; cheaper than a gcd for the compiler's
// evaluation of the tables below.
constexpr bool prime_to_d(long v) { return v % 2 != 0 && v % 3 != 0 && v % 5 != 0 && v % 7 != 0 && v % 11 != 0; }

struct Babies {
  std::array<int, kStage2MaxBabies> j{};
  std::array<std::int16_t, kStage2MaxW> index{};  // -1 where j is no baby step
  constexpr Babies() {
    int k = 0;
    for (long v = 0; v < kStage2MaxW; ++v) {
      index[static_cast<std::size_t>(v)] = -1;
      if (prime_to_d(v)) {
        j[static_cast<std::size_t>(k)] = static_cast<int>(v);
        index[static_cast<std::size_t>(v)] = static_cast<std::int16_t>(k++);
      }
    }
  }
};
constexpr Babies kBabies;
static_assert(kBabies.j[kStage2MaxBabies - 1] == kStage2MaxW - 1);

// The offsets r, |r| < D / 2 and prime to D, ascending: the numbers of the
// giant step i D are i D + r.
struct Residues {
  std::array<int, 480> r{};
  constexpr Residues() {
    int k = 0;
    for (long v = -kD / 2; v <= kD / 2; ++v) {
      if (prime_to_d(v)) r[static_cast<std::size_t>(k++)] = static_cast<int>(v);
    }
  }
};
constexpr Residues kResidues;

// The kept plan: for giant steps from_ .. to_ - 1 of the bounds, the baby
// steps of each in turn. It holds whole batches only. The room covers the
// bounds of the levels up to b1 = 1e6 with b2 a few hundred times b1.
//
// The curves of the bounds it holds read it together; a batch is planned
// into it by one of them at a time, beyond what the others read, and shown
// to them by to_. It takes other bounds only when no curve reads it.
class PairTable {
 public:
  static constexpr long kRoom = 1L << 24;       // pairs
  static constexpr long kGiantRoom = 1L << 18;  // giant steps

  // true when the curve may read the table for its bounds, which it then
  // holds until `leave`.
  bool enter(long b1, long b2, long span) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (b1 != b1_ || b2 != b2_ || span != span_) {
      if (readers_ != 0) return false;
      b1_ = b1;
      b2_ = b2;
      span_ = span;
      from_ = stage2_first_giant(b1);
      to_.store(from_, std::memory_order_relaxed);
      used_ = 0;
    }
    ++readers_;
    return true;
  }

  void leave() {
    const std::lock_guard<std::mutex> hold(lock_);
    --readers_;
  }

  // Whether the batch at `first` is kept, planned into the table now when
  // it is the next and there is room for it.
  bool serves(long first, int count) {
    if (first + count <= to_.load(std::memory_order_acquire)) return true;
    const std::lock_guard<std::mutex> hold(lock_);
    const long to = to_.load(std::memory_order_relaxed);
    if (first + count <= to) return true;
    // Every number of a batch prime to D could be a prime of its own pair.
    if (first != to || to + count - from_ > kGiantRoom ||
        used_ + count * static_cast<long>(kResidues.r.size()) > kRoom) {
      return false;
    }
    planner_.begin(b1_, b2_, span_, first, count);
    for (int t = 0; t < count; ++t) {
      used_ += planner_.next(entries_ + used_);
      ends_[to + t - from_] = static_cast<std::uint32_t>(used_);
    }
    to_.store(to + count, std::memory_order_release);
    return true;
  }

  const std::uint16_t* list(long giant, int& count) const {
    const long k = giant - from_;
    const long start = k == 0 ? 0 : ends_[k - 1];
    count = static_cast<int>(ends_[k] - start);
    return entries_ + start;
  }

 private:
  std::mutex lock_;
  int readers_ = 0;
  long b1_ = 0;
  long b2_ = 0;
  long span_ = 0;
  long from_ = 0;
  std::atomic<long> to_{0};
  long used_ = 0;
  BatchPlanner planner_;
  std::uint32_t ends_[kGiantRoom];
  std::uint16_t entries_[kRoom];
};

// In static storage: its pages are taken as the plans fill them.
PairTable table;

// The planner of the curves that do not hold the table.
thread_local BatchPlanner own_planner;

}  // namespace

const std::array<int, kStage2MaxBabies>& stage2_babies() { return kBabies.j; }

long stage2_span(long b1, long b2) {
  // Doubling the span W costs W / 2 more additions of six products and the
  // inversion of the new baby steps, some 3.6 W products a curve, and lowers
  // the products a prime takes by 0.08 or so (0.87, 0.79, 0.70 and 0.62 for
  // D / 2 to 4 D): it pays where (b1, b2] holds more than 42 W primes.
  const long log2 = std::bit_width(static_cast<unsigned long>(b2));
  const long primes = (b2 - b1) / (log2 * 693 / 1000 + 1);
  long span = kD / 2;
  while (span < kStage2MaxW && 42 * span < primes) span *= 2;
  return span;
}

int stage2_baby_count(long span) {
  int count = 0;
  while (count < kStage2MaxBabies && kBabies.j[static_cast<std::size_t>(count)] < span) ++count;
  return count;
}

long stage2_first_giant(long b1) { return (b1 + 1 + kD / 2) / kD; }
long stage2_last_giant(long b2) { return (b2 + kD / 2) / kD; }

void BatchPlanner::begin(long b1, long b2, long span, long first, int count) {
  b1_ = b1;
  b2_ = b2;
  span_ = span;
  giant_ = first;
  end_ = (first + count) * kD - kD / 2;
  const long lo = first * kD - kD / 2;
  const long top = end_ < b2 + 1 ? end_ : b2 + 1;
  window_.sieve(lo, top - lo);
  for (Mask& m : ring_) m.fill(0);
}

void BatchPlanner::mark(long giant, long j) {
  const int b = kBabies.index[static_cast<std::size_t>(j)];
  ring_[giant % kRing][static_cast<std::size_t>(b / 64)] |= std::uint64_t{1} << (b % 64);
}

int BatchPlanner::next(std::uint16_t* out) {
  const long g = giant_++;
  const long centre = g * kD;
  const long from = centre - kD / 2 > b1_ ? centre - kD / 2 : b1_ + 1;
  const long to = centre + kD / 2 <= b2_ ? centre + kD / 2 : b2_ + 1;
  for (long p = window_.next_prime(from, to); p < to; p = window_.next_prime(p + 1, to)) {
    const long r = p - centre;
    // The nearest giant step above p whose pair holds another prime not yet
    // covered; the pair's other number lies within the batch.
    bool paired = false;
    for (long i = r < 0 ? g : g + 1;; ++i) {
      const long j = i * kD - p;
      const long other = p + 2 * j;
      if (j >= span_ || other > b2_ || other >= end_) break;
      if (window_.prime(other)) {
        window_.strike(other);
        mark(i, j);
        paired = true;
        break;
      }
    }
    if (!paired) mark(g, r < 0 ? -r : r);
  }
  // Every pair of g is known now: those of the primes up to centre + D / 2.
  int count = 0;
  Mask& m = ring_[g % kRing];
  for (std::size_t w = 0; w < m.size(); ++w) {
    for (std::uint64_t bits = m[w]; bits != 0; bits &= bits - 1) {
      out[count++] = static_cast<std::uint16_t>(64 * w + static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
  m.fill(0);
  return count;
}

PairSource::PairSource(long b1, long b2)
    : b1_(b1), b2_(b2), span_(stage2_span(b1, b2)), holds_table_(table.enter(b1, b2, span_)) {}

PairSource::~PairSource() {
  if (holds_table_) table.leave();
}

void PairSource::begin(long first, int count) {
  giant_ = first;
  from_table_ = holds_table_ && table.serves(first, count);
  if (!from_table_) own_planner.begin(b1_, b2_, span_, first, count);
}

const std::uint16_t* PairSource::next(int& count) {
  if (from_table_) return table.list(giant_++, count);
  ++giant_;
  count = own_planner.next(list_);
  return list_;
}

}  // namespace arith::detail
