#include "sieve/block_lanczos.h"

#include <array>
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
  mask = 0;
  for (int j = 0; j < 64; ++j) {
    const int c = order[j];
    int k = j;
    while (k < 64 && (left[order[k]] >> c & 1) == 0) ++k;
    if (k < 64) {
      std::swap(left[c], left[order[k]]);
      std::swap(right[c], right[order[k]]);
      for (int r = 0; r < 64; ++r)
        if (r != c && (left[r] >> c & 1) != 0) {
          left[r] ^= left[c];
          right[r] ^= right[c];
        }
      mask |= std::uint64_t{1} << c;
    } else {
      k = j;
      while (k < 64 && (right[order[k]] >> c & 1) == 0) ++k;
      if (k == 64) return false;
      std::swap(left[c], left[order[k]]);
      std::swap(right[c], right[order[k]]);
      for (int r = 0; r < 64; ++r)
        if (r != c && (right[r] >> c & 1) != 0) {
          left[r] ^= left[c];
          right[r] ^= right[c];
        }
      left[c] = 0;
      right[c] = 0;
    }
  }
  winv = right;
  return true;
}

class Iteration {
 public:
  Iteration(SparseProducts& products, WorkerPool& pool, std::uint64_t seed)
      : products_(products), pool_(pool), n_(products.rows()), y_(n_), v0_(n_), v_(n_), v1_(n_), v2_(n_),
        av_(n_), x_(n_), tables_(static_cast<std::size_t>(pool.size()) * 3) {
    for (std::size_t i = 0; i < n_; ++i) y_[i] = mix(seed ^ mix(i));
    products_.symmetric_times(y_.data(), v0_.data());
    v_ = v0_;
  }

  // Runs to V^T A V = 0 or to a breakdown; true for the former.
  bool run() {
    const std::size_t most = n_ / 60 + 20;
    for (std::size_t i = 0; i < most; ++i) {
      products_.symmetric_times(v_.data(), av_.data());
      Block vav, vaav, vv0;
      inner_products(vav, vaav, vv0);
      if (is_zero(vav)) return true;
      Block winv;
      std::uint64_t mask;
      if (!choose_columns(vav, mask1_, winv, mask) || (mask | mask1_) != kAll) return false;
      const Block unit = unit_block();
      const Block d = unit + winv * (masked(vaav, mask) + vav);
      const Block e = winv1_ * masked(vav, mask);
      const Block f = winv2_ * (unit + vav1_ * winv1_) * masked(masked(vaav1_, mask1_) + vav1_, mask);
      step(mask, d, e, f, winv * vv0);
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
    std::vector<std::uint64_t> low(columns), high(columns);
    for (std::size_t i = 0; i < n_; ++i) x_[i] ^= y_[i];
    products_.transposed_times(x_.data(), low.data());
    products_.transposed_times(v_.data(), high.data());
    DenseMatrix images(columns, 128);
    for (std::size_t c = 0; c < columns; ++c) {
      images.row(c)[0] = low[c];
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
    const DenseMatrix found = multiply(z, combinations);
    DenseMatrix reduced = found;
    const std::vector<std::uint32_t> independent = reduce_to_echelon(reduced);
    result.count = static_cast<int>(std::min<std::size_t>(independent.size(), 64));
    for (int t = 0; t < result.count; ++t)
      for (std::size_t i = 0; i < n_; ++i)
        if (found.test(i, independent[static_cast<std::size_t>(t)])) result.dependencies[i] |= std::uint64_t{1} << t;
    return result;
  }

 private:
  // vav = V^T A V, vaav = (A V)^T A V, vv0 = V^T V_0, a table per part.
  void inner_products(Block& vav, Block& vaav, Block& vv0) {
    const int parts = pool_.size();
    pool_.run([&](int part) {
      const std::size_t begin = part_begin(n_, parts, part);
      const std::size_t end = part_begin(n_, parts, part + 1);
      InnerTable* t = &tables_[3 * static_cast<std::size_t>(part)];
      for (int k = 0; k < 3; ++k) t[k].fill(0);
      add_inner_products(v_.data(), av_.data(), begin, end, t[0]);
      add_inner_products(av_.data(), av_.data(), begin, end, t[1]);
      add_inner_products(v_.data(), v0_.data(), begin, end, t[2]);
    });
    for (std::size_t p = 1; p < static_cast<std::size_t>(parts); ++p)
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t e = 0; e < tables_[k].size(); ++e) tables_[k][e] ^= tables_[3 * p + k][e];
    vav = fold(tables_[0]);
    vaav = fold(tables_[1]);
    vv0 = fold(tables_[2]);
  }

  // V_{i+1} = A V_i S_i S_i^T + V_i D + V_{i-1} E + V_{i-2} F, and x gains
  // V_i W_i^-1 V_i^T V_0; V_{i+1} takes the place of V_{i-2}.
  void step(std::uint64_t mask, const Block& d, const Block& e, const Block& f, const Block& solve) {
    const BlockMultiplier times_d(d), times_e(e), times_f(f), times_solve(solve);
    const int parts = pool_.size();
    pool_.run([&](int part) {
      const std::size_t end = part_begin(n_, parts, part + 1);
      for (std::size_t i = part_begin(n_, parts, part); i < end; ++i) {
        const std::uint64_t vi = v_[i];
        x_[i] ^= times_solve(vi);
        v2_[i] = (av_[i] & mask) ^ times_d(vi) ^ times_e(v1_[i]) ^ times_f(v2_[i]);
      }
    });
    std::swap(v2_, v1_);  // v1_ now holds V_{i+1}, v2_ holds V_{i-1}
    std::swap(v1_, v_);   // v_ holds V_{i+1}, v1_ holds V_i
  }

  SparseProducts& products_;
  WorkerPool& pool_;
  std::size_t n_;
  std::vector<std::uint64_t> y_, v0_, v_, v1_, v2_, av_, x_;
  std::vector<InnerTable> tables_;
  Block winv1_{}, winv2_{}, vav1_{}, vaav1_{};
  std::uint64_t mask1_ = kAll;
};

}  // namespace

LanczosResult block_lanczos(SparseProducts& products, std::uint64_t seed, WorkerPool& pool) {
  Iteration iteration(products, pool, seed);
  const bool clean = iteration.run();
  LanczosResult result = iteration.dependencies();
  result.ended_cleanly = clean;
  return result;
}

}  // namespace arith::sieve::detail
