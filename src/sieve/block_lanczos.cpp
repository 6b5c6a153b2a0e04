#include "sieve/block_lanczos.h"

#include <array>
#include <tuple>
#include <utility>

#include "sieve/dense_gf2.h"
#include "sieve/gf2_block.h"

namespace arith::sieve::detail {

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// Montgomery's choice of the columns S_i of V_i that go on (`mask`) and of
// W_i^-1 = S_i (S_i^T V_i^T A V_i S_i)^-1 S_i^T, by elimination on
// [V_i^T A V_i | I], the columns S_{i-1} left out last tried first, as each
// of them must be taken now. False when the elimination finds no pivot.
bool choose_columns(const Block& vav, std::uint64_t previous, Block& winv, std::uint64_t& mask) {
  Block left = vav;
  Block right = unit_block();
  std::array<int, 64> order;
  int n = 0;
  for (int c = 0; c < 64; ++c)
    if ((previous >> c & 1) == 0) order[n++] = c;
  for (int c = 0; c < 64; ++c)
    if ((previous >> c & 1) != 0) order[n++] = c;
  // Brings to row order[j] a row among order[j..] with bit c = order[j] set
  // in the chosen half, and clears that bit in every other row.
  const auto pivot = [&](int j, const Block& half) {
    const int c = order[j];
    int k = j;
    while (k < 64 && (half[order[k]] >> c & 1) == 0) ++k;
    if (k == 64) return false;
    std::swap(left[c], left[order[k]]);
    std::swap(right[c], right[order[k]]);
    for (int r = 0; r < 64; ++r)
      if (r != c && (half[r] >> c & 1) != 0) {
        left[r] ^= left[c];
        right[r] ^= right[c];
      }
    return true;
  };
  mask = 0;
  for (int j = 0; j < 64; ++j) {
    const int c = order[j];
    if (pivot(j, left)) {
      mask |= std::uint64_t{1} << c;
    } else if (pivot(j, right)) {
      left[c] = 0;
      right[c] = 0;
    } else {
      return false;
    }
  }
  winv = right;
  return true;
}

class Iteration {
 public:
  Iteration(const SparseProducts& products, WorkerPool& pool, std::uint64_t seed)
      : products_(products), pool_(pool), n_(products.rows()), y_(n_), v0_(n_), v_(n_), v1_(n_), v2_(n_),
        av_(n_), x_(n_), scratch_(products.columns()), slots_(static_cast<std::size_t>(pool.slots())) {
    for (std::size_t i = 0; i < n_; ++i) y_[i] = mix(seed ^ mix(i));
    products_.symmetric_times(pool_, y_.data(), scratch_.data(), v0_.data());
    v_ = v0_;
    dense_v_ = products_.dense_transposed_times(pool_, v_.data());
    vv0_ = inner_product(v0_.data(), v0_.data());
  }

  // Runs to V^T A V = 0 or to a breakdown; true for the former.
  bool run() {
    const std::size_t most = n_ / 60 + 20;
    for (std::size_t i = 0; i < most; ++i) {
      Block vav, vaav;
      multiply(vav, vaav);
      if (is_zero(vav)) return true;
      Block winv;
      std::uint64_t mask;
      if (!choose_columns(vav, mask1_, winv, mask) || (mask | mask1_) != kAll) return false;
      const Block unit = unit_block();
      const Block d = unit + winv * (masked(vaav, mask) + vav);
      const Block e = winv1_ * masked(vav, mask);
      const Block f = winv2_ * (unit + vav1_ * winv1_) * masked(masked(vaav1_, mask1_) + vav1_, mask);
      step(mask, d, e, f, winv * vv0_);
      // V_{i+1}^T V_0 by the recurrence of V_{i+1}, which spares a pass:
      // its first term S_i S_i^T V_i^T A V_0 vanishes from i = 2 on, as V_0
      // lies in the span of W_0 and W_1, to which V_i is A-orthogonal.
      Block next_vv0 = transposed(d) * vv0_ + transposed(e) * vv0_1_ + transposed(f) * vv0_2_;
      if (i == 0) next_vv0 = next_vv0 + masked_rows(vav, mask);
      if (i == 1) next_vv0 = next_vv0 + masked_rows(inner_product(av_.data(), v0_.data()), mask);
      vv0_2_ = vv0_1_;
      vv0_1_ = vv0_;
      vv0_ = next_vv0;
      winv2_ = winv1_;
      winv1_ = winv;
      vav1_ = vav;
      vaav1_ = vaav;
      mask1_ = mask;
    }
    return false;
  }

  // Combinations of the columns of x - Y and V_m, whose products with M^T
  // vanish: the dependencies, made independent, up to 64.
  LanczosResult dependencies() {
    const std::size_t columns = products_.columns();
    std::vector<std::uint64_t> high(columns);
    for (std::size_t i = 0; i < n_; ++i) x_[i] ^= y_[i];
    products_.transposed_times(pool_, x_.data(), scratch_.data());
    products_.transposed_times(pool_, v_.data(), high.data());
    DenseMatrix images(columns, 128);
    for (std::size_t c = 0; c < columns; ++c) {
      images.row(c)[0] = scratch_[c];
      images.row(c)[1] = high[c];
    }
    const std::vector<std::uint32_t> pivots = reduce_to_echelon(images);
    const DenseMatrix combinations = null_basis(images, pivots, 128);
    LanczosResult result;
    result.dependencies.assign(n_, 0);
    if (combinations.columns() == 0) return result;
    DenseMatrix z(n_, 128);
    for (std::size_t i = 0; i < n_; ++i) {
      z.row(i)[0] = x_[i];
      z.row(i)[1] = v_[i];
    }
    const DenseMatrix found = detail::multiply(z, combinations);
    DenseMatrix reduced = found;
    const std::vector<std::uint32_t> independent = reduce_to_echelon(reduced);
    result.count = static_cast<int>(std::min<std::size_t>(independent.size(), 64));
    for (int t = 0; t < result.count; ++t)
      for (std::size_t i = 0; i < n_; ++i)
        if (found.test(i, independent[static_cast<std::size_t>(t)])) result.dependencies[i] |= std::uint64_t{1} << t;
    return result;
  }

 private:
  // What a thread adds up over the chunks it takes in a pass: tables that
  // its last chunk leaves to be folded, zero again after the fold.
  struct Slot {
    InnerTable first{}, second{};
    Block a{}, b{};
  };

  // Runs `body` on every chunk of the rows with the slot it runs in, and
  // gives the sums of the slots' tables, folded.
  template <class Body>
  std::pair<Block, Block> pass(const Body& body) {
    for (Slot& s : slots_) s.a = s.b = Block{};
    pool_.run(
        products_.chunks(),
        [&](int slot, std::size_t chunk) {
          body(slots_[static_cast<std::size_t>(slot)], products_.row_begin(chunk), products_.row_begin(chunk + 1));
        },
        [&](int slot) {
          Slot& s = slots_[static_cast<std::size_t>(slot)];
          s.a = fold(s.first);
          s.b = fold(s.second);
          s.first.fill(0);
          s.second.fill(0);
        });
    std::pair<Block, Block> sum{};
    for (const Slot& s : slots_) {
      sum.first = sum.first + s.a;
      sum.second = sum.second + s.b;
    }
    return sum;
  }

  // x^T y.
  Block inner_product(const std::uint64_t* x, const std::uint64_t* y) {
    return pass([&](Slot& s, std::size_t begin, std::size_t end) { add_inner_products(x, y, begin, end, s.first); })
        .first;
  }

  // A V_i, and with it vav = V_i^T A V_i and vaav = (A V_i)^T A V_i.
  void multiply(Block& vav, Block& vaav) {
    pool_.run(products_.chunks(),
              [&](int, std::size_t chunk) { products_.transposed_chunk(chunk, v_.data(), scratch_.data()); });
    const BlockMultiplier dense_y(dense_v_);
    std::tie(vav, vaav) = pass([&](Slot& s, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const std::uint64_t avi = products_.times_row(i, scratch_.data(), dense_y);
        av_[i] = avi;
        add_inner_product(v_[i], avi, s.first);
        add_inner_product(avi, avi, s.second);
      }
    });
  }

  // V_{i+1} = A V_i S_i S_i^T + V_i D + V_{i-1} E + V_{i-2} F, which takes
  // the place of V_{i-2}, and its dense share D^T V_{i+1} for the next
  // product; x gains V_i W_i^-1 V_i^T V_0.
  void step(std::uint64_t mask, const Block& d, const Block& e, const Block& f, const Block& solve) {
    const BlockMultiplier times_d(d), times_e(e), times_f(f), times_solve(solve);
    const std::uint64_t* dense = products_.dense();
    dense_v_ = pass([&](Slot& s, std::size_t begin, std::size_t end) {
                 for (std::size_t i = begin; i < end; ++i) {
                   const std::uint64_t vi = v_[i];
                   x_[i] ^= times_solve(vi);
                   const std::uint64_t next = (av_[i] & mask) ^ times_d(vi) ^ times_e(v1_[i]) ^ times_f(v2_[i]);
                   v2_[i] = next;
                   add_inner_product(dense[i], next, s.first);
                 }
               }).first;
    std::swap(v2_, v1_);  // v1_ now holds V_{i+1}, v2_ holds V_{i-1}
    std::swap(v1_, v_);   // v_ holds V_{i+1}, v1_ holds V_i
  }

  const SparseProducts& products_;
  WorkerPool& pool_;
  std::size_t n_;
  std::vector<std::uint64_t> y_, v0_, v_, v1_, v2_, av_, x_;
  std::vector<std::uint64_t> scratch_;  // a word per column
  std::vector<Slot> slots_;             // a thread's
  Block dense_v_{};                     // D^T V_i
  Block vv0_{}, vv0_1_{}, vv0_2_{};     // V_i^T V_0, V_{i-1}^T V_0, V_{i-2}^T V_0
  Block winv1_{}, winv2_{}, vav1_{}, vaav1_{};
  std::uint64_t mask1_ = kAll;
};

}  // namespace

LanczosResult block_lanczos(const SparseProducts& products, std::uint64_t seed, WorkerPool& pool) {
  Iteration iteration(products, pool, seed);
  const bool clean = iteration.run();
  LanczosResult result = iteration.dependencies();
  result.ended_cleanly = clean;
  return result;
}

}  // namespace arith::sieve::detail
