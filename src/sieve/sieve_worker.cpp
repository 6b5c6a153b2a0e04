#include "sieve/sieve_worker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "kernel/digits.h"
#include "sieve/small_modular.h"

namespace arith::sieve {

namespace {

// Primes below this are not sieved: they hit every few positions, cost the
// most and tell the least; the threshold is lowered by what they give on
// average instead.
constexpr std::uint32_t kSmallPrimeBound = 40;
// Primes from here to the block size hit a block a few times: sieved over
// the whole interval at once, one loop a root rather than one a block.
constexpr std::uint32_t kWholeIntervalBound = 8192;

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

int index_at_least(const FactorBase& fb, double value) {
  const auto it = std::lower_bound(fb.prime.begin() + 1, fb.prime.end(), value,
                                   [](std::uint32_t p, double v) { return static_cast<double>(p) < v; });
  return static_cast<int>(it - fb.prime.begin());
}

}  // namespace

void complete_setup(Setup& s) {
  const FactorBase& fb = s.fb;
  const int size = fb.size();
  s.interval = static_cast<std::uint32_t>(s.par.blocks) * kBlock;
  s.half = s.interval / 2;
  const double kn_bits = s.kn.bits();
  const double half_bits = std::log2(static_cast<double>(s.half));
  s.target_bits = (kn_bits + 1) / 2 - half_bits;
  // The largest |Q(x)| on the interval, M sqrt(kN / 2), at its ends and middle.
  const double q_bits = half_bits + (kn_bits - 1) / 2;

  s.small_end = std::max(2, index_at_least(fb, kSmallPrimeBound));
  s.medium_end = std::min(size, index_at_least(fb, kBlock));
  s.split_end = std::max(s.small_end, std::min(s.medium_end, index_at_least(fb, kWholeIntervalBound)));
  s.multiplier_primes.clear();
  for (int i = 2; i < size; ++i)
    if (fb.root[i] == 0) s.multiplier_primes.push_back(i);
  s.beyond_interval = std::max(s.medium_end, std::min(size, index_at_least(fb, s.interval)));
  const std::size_t padded = (static_cast<std::size_t>(s.medium_end) + 7) / 8 * 8;
  s.prime_float.assign(padded, 1.0f);
  s.reciprocal_float.assign(padded, 1.0f);
  for (int i = 2; i < s.medium_end; ++i) {
    s.prime_float[i] = static_cast<float>(fb.prime[i]);
    s.reciprocal_float[i] = 1.0f / static_cast<float>(fb.prime[i]);
  }
  const double largest = fb.largest();
  s.large1 = static_cast<std::uint64_t>(largest * s.par.large_factor);
  s.large2 = s.par.double_large ? static_cast<std::uint64_t>(std::pow(static_cast<double>(s.large1), s.par.double_exponent)) : 0;
  if (s.large2 > (std::uint64_t{1} << 62)) s.large2 = std::uint64_t{1} << 62;

  // What the primes left out give a position on average.
  double small = 1.0;  // the power of 2
  for (int i = 2; i < size; ++i) {
    const double p = fb.prime[i];
    const bool skipped = i < s.small_end || fb.root[i] == 0;
    if (!skipped) continue;
    small += fb.root[i] == 0 ? std::log2(p) / p : 2 * std::log2(p) / (p - 1);
  }
  const double rest = s.par.double_large ? std::log2(static_cast<double>(s.large2))
                                         : std::log2(static_cast<double>(s.large1));
  double threshold = q_bits - rest - small - s.par.threshold_slack;
  if (threshold < 8) threshold = 8;
  const double scale = threshold > 110 ? 110 / threshold : 1.0;
  s.start = static_cast<std::uint8_t>(128 - static_cast<int>(std::lround(threshold * scale)));
  s.logp.assign(static_cast<std::size_t>(size), 0);
  for (int i = 2; i < size; ++i)
    s.logp[i] = static_cast<std::uint8_t>(std::max(1L, std::lround(std::log2(fb.prime[i]) * scale)));

  // A's primes: s of them near the s-th root of the target, about 2000
  // where the base allows it, so that a family has many polynomials and
  // its primes are not among those that sieve the most.
  const double preferred = std::min(11.5, std::log2(static_cast<double>(fb.prime[size / 2])));
  s.a_primes = std::max(2, static_cast<int>(std::lround(s.target_bits / preferred)));
  const double each = s.target_bits / s.a_primes;
  double spread = 0.6;
  for (;;) {
    s.a_first = std::max(s.small_end, index_at_least(fb, std::exp2(each - spread)));
    s.a_last = std::min(size - 1, index_at_least(fb, std::exp2(each + spread)));
    if (s.a_last - s.a_first >= 2 * s.a_primes + 6 || (s.a_first == s.small_end && s.a_last == size - 1)) break;
    spread += 0.3;
  }
}

SieveWorker::SieveWorker(const Setup& setup)
    : s_(setup),
      size_(setup.fb.size()),
      special_(static_cast<std::size_t>(size_), 0),
      logp_(setup.logp),
      // Padded for the test of candidates, which reads eight at a time.
      root1_(static_cast<std::size_t>(size_) + 8, 0),
      root2_(static_cast<std::size_t>(size_) + 8, 0),
      next1_(static_cast<std::size_t>(size_), 0),
      next2_(static_cast<std::size_t>(size_), 0),
      bucket_fill_(static_cast<std::size_t>(setup.par.blocks), 0),
      sieve_(setup.interval) {
  // Each root hits a block at most ceil(block / p) times.
  // One more for the write that the branch-free fill makes and does not count.
  bucket_room_ = 1;
  for (int i = setup.medium_end; i < size_; ++i) bucket_room_ += 2 * ((kBlock - 1) / setup.fb.prime[i] + 1);
  buckets_.assign(bucket_room_ * static_cast<std::size_t>(setup.par.blocks), 0);
}

bool SieveWorker::start_family(std::uint64_t index) {
  const FactorBase& fb = s_.fb;
  std::uint64_t state = s_.seed ^ (index * 0xD1B54A32D192ED03u);
  const int s = s_.a_primes;
  const int range = s_.a_last - s_.a_first + 1;
  for (int i : q_) {
    special_[i] = 0;
    logp_[i] = s_.logp[i];
  }
  q_.clear();
  bool chosen = false;
  for (int attempt = 0; attempt < 200 && !chosen; ++attempt) {
    q_.clear();
    double bits = 0;
    while (static_cast<int>(q_.size()) < s - 1 && range > s) {
      const int i = s_.a_first + static_cast<int>(splitmix(state) % static_cast<std::uint64_t>(range));
      if (fb.root[i] == 0 || std::find(q_.begin(), q_.end(), i) != q_.end()) continue;
      q_.push_back(i);
      bits += std::log2(fb.prime[i]);
    }
    int last = index_at_least(fb, std::exp2(s_.target_bits - bits));
    if (last >= size_) last = size_ - 1;
    // The nearest free prime at or above, then below.
    int j = last;
    while (j < size_ && (fb.root[j] == 0 || std::find(q_.begin(), q_.end(), j) != q_.end())) ++j;
    if (j >= size_) {
      j = last;
      while (j >= s_.small_end && (fb.root[j] == 0 || std::find(q_.begin(), q_.end(), j) != q_.end())) --j;
    }
    if (j < s_.small_end || j >= size_) continue;
    q_.push_back(j);
    chosen = true;
  }
  if (!chosen) return false;
  std::sort(q_.begin(), q_.end());

  a_ = Words(1);
  for (int i : q_) mul_small(a_, fb.prime[i], a_);
  b_parts_.assign(q_.size(), Words());
  b_ = Words();
  for (std::size_t l = 0; l < q_.size(); ++l) {
    const std::uint32_t q = fb.prime[q_[l]];
    Words rest;
    divide_exactly(a_, Words(q), rest);
    std::uint32_t gamma = mulmod(fb.root[q_[l]], inverse_mod(mod_small(rest, q), q), q);
    if (gamma > q / 2) gamma = q - gamma;
    mul_small(rest, gamma, b_parts_[l]);
    add(b_, b_parts_[l], b_);
  }
  for (int i : q_) {
    special_[i] = 1;
    logp_[i] = 0;
  }
  // B^2 = kN mod A, or the choice of B was wrong.
  Words square;
  mul(b_, b_, square);
  Words diff;
  sub(square, s_.kn, diff);
  Words quotient;
  if (!divide_exactly(diff, a_, quotient)) return false;

  const int rows = static_cast<int>(q_.size()) - 1;
  delta_.assign(static_cast<std::size_t>(rows) * size_, 0);
  for (int i = 2; i < size_; ++i) {
    const std::uint32_t p = fb.prime[i];
    if (special_[i] || fb.root[i] == 0) {
      special_[i] = 1;
      logp_[i] = 0;
      continue;
    }
    const std::uint32_t ainv = inverse_mod(mod_small(a_, p), p);
    for (int l = 0; l < rows; ++l) {
      const std::uint32_t bl = mod_small(b_parts_[l], p);
      delta_[static_cast<std::size_t>(l) * size_ + i] = mulmod(2 * bl % p, ainv, p);
    }
    const std::uint32_t bm = residue(b_, p);
    const std::uint32_t t = fb.root[i];
    const std::uint32_t m = s_.half % p;
    root1_[i] = (mulmod(ainv, (t + p - bm) % p, p) + m) % p;
    root2_[i] = (mulmod(ainv, (2 * p - t - bm) % p, p) + m) % p;
  }
  return true;
}

void SieveWorker::next_polynomial(std::uint32_t i) {
  const int v = std::countr_zero(i);
  const bool plus = ((i >> (v + 1)) & 1) != 0;
  // B + 2 e B_v, and each root moves by -e 2 B_v / A.
  Words step;
  mul_small(b_parts_[v], plus ? 2 : -2, step);
  add(b_, step, b_);
  const std::uint32_t* d = &delta_[static_cast<std::size_t>(v) * size_];
  const std::uint32_t* prime = s_.fb.prime.data();
  std::uint32_t* r1 = root1_.data();
  std::uint32_t* r2 = root2_.data();
  if (plus) {
    for (int k = 2; k < size_; ++k) {
      const std::uint32_t p = prime[k];
      std::uint32_t x = r1[k] - d[k];
      r1[k] = x + (x > r1[k] ? p : 0);
      std::uint32_t y = r2[k] - d[k];
      r2[k] = y + (y > r2[k] ? p : 0);
    }
  } else {
    for (int k = 2; k < size_; ++k) {
      const std::uint32_t p = prime[k];
      std::uint32_t x = r1[k] + d[k];
      r1[k] = x >= p ? x - p : x;
      std::uint32_t y = r2[k] + d[k];
      r2[k] = y >= p ? y - p : y;
    }
  }
}

void SieveWorker::sieve_polynomial() {
  const std::uint32_t* prime = s_.fb.prime.data();
  const std::uint32_t interval = s_.interval;
  std::uint32_t* bucket = buckets_.data();
  std::uint32_t* fill = bucket_fill_.data();
  const std::size_t room = bucket_room_;
  const std::uint32_t blocks = static_cast<std::uint32_t>(s_.par.blocks);
  for (std::uint32_t b = 0; b < blocks; ++b) fill[b] = 0;
  for (int i = s_.medium_end; i < s_.beyond_interval; ++i) {
    if (logp_[i] == 0) continue;
    const std::uint32_t p = prime[i];
    const std::uint32_t tag = static_cast<std::uint32_t>(i) << kBlockBits;
    for (std::uint32_t pos = root1_[i]; pos < interval; pos += p) {
      const std::uint32_t b = pos >> kBlockBits;
      bucket[b * room + fill[b]++] = tag | (pos & (kBlock - 1));
    }
    for (std::uint32_t pos = root2_[i]; pos < interval; pos += p) {
      const std::uint32_t b = pos >> kBlockBits;
      bucket[b * room + fill[b]++] = tag | (pos & (kBlock - 1));
    }
  }
  // A prime above the interval hits it at most once a root, seldom: the
  // entry is written at block 0's end whatever, and counted only when in.
  for (int i = s_.beyond_interval; i < size_; ++i) {
    const std::uint32_t tag = static_cast<std::uint32_t>(i) << kBlockBits;
    for (const std::uint32_t pos : {root1_[i], root2_[i]}) {
      const bool in = pos < interval && logp_[i] != 0;
      const std::uint32_t b = in ? pos >> kBlockBits : 0;
      bucket[b * room + fill[b]] = tag | (pos & (kBlock - 1));
      fill[b] += in ? 1 : 0;
    }
  }
  for (int i = s_.small_end; i < s_.split_end; ++i) {
    next1_[i] = root1_[i];
    next2_[i] = root2_[i];
  }
  const std::uint8_t* logp = logp_.data();
  std::uint8_t* sieve = sieve_.data();
  std::memset(sieve, s_.start, interval);
  // The primes with many hits a block, block by block in the first-level
  // cache.
  for (std::uint32_t block = 0; block < blocks; ++block) {
    std::uint8_t* at = sieve + block * kBlock;
    for (int i = s_.small_end; i < s_.split_end; ++i) {
      const std::uint8_t lp = logp[i];
      if (lp == 0) continue;
      const std::uint32_t p = prime[i];
      std::uint32_t a = next1_[i];
      std::uint32_t b = next2_[i];
      if (a > b) std::swap(a, b);
      // Both roots a stride apart while the further one is in the block.
      while (b < kBlock) {
        at[a] += lp;
        at[b] += lp;
        a += p;
        b += p;
      }
      if (a < kBlock) {
        at[a] += lp;
        a += p;
      }
      next1_[i] = a - kBlock;
      next2_[i] = b - kBlock;
    }
  }
  // Those with a few hits a block over the whole interval at once, which
  // the second-level cache holds: one loop a root instead of one a block.
  for (int i = s_.split_end; i < s_.medium_end; ++i) {
    const std::uint8_t lp = logp[i];
    if (lp == 0) continue;
    const std::uint32_t p = prime[i];
    for (std::uint32_t pos = root1_[i]; pos < interval; pos += p) sieve[pos] += lp;
    for (std::uint32_t pos = root2_[i]; pos < interval; pos += p) sieve[pos] += lp;
  }
  for (std::uint32_t block = 0; block < blocks; ++block) {
    std::uint8_t* at = sieve + block * kBlock;
    const std::uint32_t* hits_of_block = bucket + block * room;
    for (std::uint32_t k = 0; k < fill[block]; ++k) {
      const std::uint32_t e = hits_of_block[k];
      at[e & (kBlock - 1)] += logp[e >> kBlockBits];
    }
  }
  candidates_at_.clear();
  const std::uint64_t* words = reinterpret_cast<const std::uint64_t*>(sieve);
  for (std::uint32_t k = 0; k < interval / 8; ++k) {
    std::uint64_t hits = words[k] & 0x8080808080808080u;
    while (hits != 0) {
      const int bit = std::countr_zero(hits);
      hits &= hits - 1;
      candidates_at_.push_back(8 * k + static_cast<std::uint32_t>(bit / 8));
    }
  }
  if (candidates_at_.empty()) return;
  // Which of the bucket's primes hit a candidate: the buckets read once,
  // each hit on a position the sieve marked kept.
  hits_.clear();
  for (std::uint32_t block = 0; block < blocks; ++block) {
    const std::uint8_t* at = sieve + block * kBlock;
    const std::uint32_t* hits_of_block = bucket + block * room;
    for (std::uint32_t k = 0; k < fill[block]; ++k) {
      const std::uint32_t e = hits_of_block[k];
      if ((at[e & (kBlock - 1)] & 0x80) != 0) hits_.push_back({block * kBlock + (e & (kBlock - 1)), e >> kBlockBits});
    }
  }
  for (std::uint32_t j : candidates_at_) candidate(j);
}

void SieveWorker::candidate(std::uint32_t j) {
  const FactorBase& fb = s_.fb;
  const std::int64_t x = static_cast<std::int64_t>(j) - s_.half;
  Words y;
  mul_small(a_, x, y);
  add(y, b_, y);
  Words square;
  mul(y, y, square);
  Words value;
  sub(square, s_.kn, value);
  Words q;
  if (!divide_exactly(value, a_, q) || q.is_zero()) return;
  factors_.clear();
  if (q.neg) factors_.push_back(0);
  for (int i : q_) factors_.push_back(static_cast<std::uint32_t>(i));
  std::uint64_t* w = q.w;
  int n = q.n;
  // The power of 2.
  while (w[0] == 0 && n > 1) {
    for (int k = 0; k < n - 1; ++k) w[k] = w[k + 1];
    --n;
    for (int t = 0; t < 64; ++t) factors_.push_back(1);
  }
  const int shift = std::countr_zero(w[0]);
  if (shift > 0) {
    for (int k = 0; k < n - 1; ++k) w[k] = w[k] >> shift | w[k + 1] << (64 - shift);
    w[n - 1] >>= shift;
    n = digits::normalized(w, n);
    for (int t = 0; t < shift; ++t) factors_.push_back(1);
  }
  std::uint64_t quotient[kWordsRoom];
  auto divide_out = [&](int i) {
    const std::uint64_t p = fb.prime[i];
    const std::uint64_t inv = fb.inverse[i];
    bool any = false;
    while (digits::divide_exactly_1(quotient, w, n, p, inv) == 0) {
      for (int k = 0; k < n; ++k) w[k] = quotient[k];
      n = digits::normalized(w, n);
      factors_.push_back(static_cast<std::uint32_t>(i));
      any = true;
    }
    return any;
  };
  // Which primes below medium_end hit j, four at a time: j mod p in
  // floats, exact since j and p are below 2^24, the quotient at most one
  // off and corrected.
  typedef float f4 __attribute__((vector_size(16)));
  typedef std::int32_t i4 __attribute__((vector_size(16)));
  const float* pf = s_.prime_float.data();
  const float* rf = s_.reciprocal_float.data();
  const f4 fj = f4{} + static_cast<float>(j);
  const int end = s_.medium_end;
  for (int base = 0; base < end; base += 4) {
    f4 p;
    f4 inv;
    i4 r1;
    i4 r2;
    std::memcpy(&p, pf + base, sizeof p);
    std::memcpy(&inv, rf + base, sizeof inv);
    std::memcpy(&r1, root1_.data() + base, sizeof r1);
    std::memcpy(&r2, root2_.data() + base, sizeof r2);
    const f4 q = __builtin_convertvector(__builtin_convertvector(fj * inv, i4), f4);
    f4 r = fj - q * p;
    r = r < 0 ? r + p : r;
    r = r >= p ? r - p : r;
    const i4 hit = (r == __builtin_convertvector(r1, f4)) | (r == __builtin_convertvector(r2, f4));
    if ((hit[0] | hit[1] | hit[2] | hit[3]) == 0) continue;
    for (int t = 0; t < 4; ++t) {
      const int i = base + t;
      if (hit[t] != 0 && i >= 2 && i < end && !special_[i]) divide_out(i);
    }
  }
  for (int i : q_) divide_out(i);
  for (int i : s_.multiplier_primes) divide_out(i);
  for (const Hit& h : hits_)
    if (h.position == j) divide_out(static_cast<int>(h.index));
  if (n > 1) return;
  const std::uint64_t rest = w[0];
  std::uint64_t l1 = 1;
  std::uint64_t l2 = 1;
  if (rest == 1) {
  } else if (rest < s_.large1) {
    l1 = rest;
  } else if (s_.large2 != 0 && rest < s_.large2) {
    const double largest = fb.largest();
    if (static_cast<double>(rest) < largest * largest || is_prime64(rest)) return;
    const std::uint64_t f = rho64(rest);
    if (f == 0) return;
    l1 = std::min(f, rest / f);
    l2 = std::max(f, rest / f);
    if (l2 >= s_.large1) return;
  } else {
    return;
  }
  Found& r = found_.emplace_back();
  y.trim();
  r.y.assign(y.w, y.w + y.n);
  r.factors = factors_;
  r.l1 = l1;
  r.l2 = l2;
}

}  // namespace arith::sieve
