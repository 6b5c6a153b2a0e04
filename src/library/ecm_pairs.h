// Which baby steps meet which giant steps in stage 2 of the elliptic-curve
// method: the plan of its products, the same for every curve of one pair of
// bounds.
//
// A pair (i, j) of the giant step i D and the baby step j (j < W, prime to
// D) is one product of stage 2 and covers the two numbers i D - j and
// i D + j. Each prime of (b1, b2] must be covered once. Taken one by one,
// most pairs would hold one prime and a composite; with baby steps up to
// W = 4 D instead of D / 2, each prime p has several pairs, one for each
// giant step within W above it, and the plan takes the one whose other
// number is the next prime not yet covered (prime pairing). That covers a
// prime with 0.62 products instead of 0.87 at the sizes of stage 2 (b2 of
// 1e7 to 1e9); a short stage 2 takes a shorter span, whose baby steps cost
// less than the longer one would save.
//
// The plan is made for a batch of giant steps at a time, each batch on its
// own (a prime pairs only within its batch), so any batch can be planned
// without those before it. The plans of the first batches are kept for the
// next curve, in one table for the process, which the curves of one pair of
// bounds share, on any thread; a curve of other bounds meanwhile plans its
// batches as it goes, which gives the same plan more slowly.
#pragma once

#include <array>
#include <cstdint>

#include "library/prime_sieve.h"

namespace arith::detail {

inline constexpr long kStage2D = 2310;           // 2 3 5 7 11: the giant step
inline constexpr long kStage2MaxW = 4 * kStage2D;  // the largest baby span
inline constexpr int kStage2MaxBabies = 1920;    // j < kStage2MaxW prime to D
inline constexpr int kGiantBatch = 200;          // giant steps planned and inverted together
static_assert(kGiantBatch * kStage2D <= PrimeWindow::kSpan);

// The baby steps j, prime to D and below kStage2MaxW, ascending: the index
// of a baby step in a plan is its place here, so the baby steps of a
// smaller span are the first of them.
const std::array<int, kStage2MaxBabies>& stage2_babies();

// The span W of the baby steps for the bounds: of D / 2, D, 2 D and 4 D
// the one whose baby steps and pairs together take the fewest products.
long stage2_span(long b1, long b2);
// The number of baby steps below `span`.
int stage2_baby_count(long span);

// The giant steps i D of the bounds: from the one nearest b1 + 1 to the one
// nearest b2. The first is never 0, since b1 is at least D / 2.
long stage2_first_giant(long b1);
long stage2_last_giant(long b2);

// The plan of one batch, made giant step by giant step.
class BatchPlanner {
 public:
  // Begins the batch of giant steps first .. first + count - 1.
  void begin(long b1, long b2, long span, long first, int count);
  // The baby steps of the next giant step of the batch, as indices into
  // `out` (room for kStage2MaxBabies); returns how many.
  int next(std::uint16_t* out);

 private:
  static constexpr int kRing = 8;  // giant steps a prime's pair may lie ahead, and more
  using Mask = std::array<std::uint64_t, kStage2MaxBabies / 64>;
  void mark(long giant, long j);

  long b1_ = 0;
  long b2_ = 0;
  long span_ = 0;
  long giant_ = 0;  // the next giant step to plan
  long end_ = 0;    // the first number above the batch
  Mask ring_[kRing] = {};
  PrimeWindow window_;
};

// The plan as stage 2 reads it, for one curve: the kept table where this
// thread holds it, else batches planned as they come.
class PairSource {
 public:
  PairSource(long b1, long b2);
  ~PairSource();
  PairSource(const PairSource&) = delete;
  PairSource& operator=(const PairSource&) = delete;

  long span() const { return span_; }
  // Begins the batch of giant steps first .. first + count - 1; batches
  // come in order from the first giant step, each of kGiantBatch but the
  // last.
  void begin(long first, int count);
  // The baby steps of the next giant step of the batch; `count` gets how
  // many. Valid until the next call.
  const std::uint16_t* next(int& count);

 private:
  long b1_;
  long b2_;
  long span_;
  bool holds_table_;
  bool from_table_ = false;
  long giant_ = 0;
  std::uint16_t list_[kStage2MaxBabies];
};

}  // namespace arith::detail
