// The elliptic-curve method of factoring (Lenstra), with Montgomery's curves
// B y^2 = x^3 + A x^2 + x in x and z coordinates and Suyama's choice of curve
// and starting point, which gives every curve a group order divisible by 12.
//
// Stage 1 multiplies the point by every prime power up to b1. Stage 2 looks
// for one more prime p in (b1, b2]: if the point Q left by stage 1 has order
// p = i D +- j modulo a prime of n, then i D Q = -+j Q there, so x(i D Q) and
// x(j Q) agree modulo that prime, and the product of the differences
// x(G_i) - x(j Q) over the pairs (i, j) that hold a prime shares it with n.
// One pair covers both i D - j and i D + j; with baby steps up to 4 D each
// prime has several pairs to choose from, and the plan of ecm_pairs.h takes
// those that hold two primes where it can. The baby steps j Q and the giant
// steps G_i = i D Q are brought to z = 1 in batches, which turns each pair
// into one product.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"
#include "library/ecm_pairs.h"
#include "library/modular_inverse.h"
#include "library/montgomery.h"
#include "library/prac.h"
#include "library/prime_sieve.h"

namespace arith {

namespace {

using detail::Montgomery;
using detail::PrimeWindow;
using detail::u64;

constexpr long kD = detail::kStage2D;
constexpr int kGiantBatch = detail::kGiantBatch;

template <int K>
struct Point {
  u64 x[K];
  u64 z[K];
};

template <int K>
class Curve {
 public:
  Curve(const Montgomery<K>& m, const word* n) : m_(m), n_(n) {}

  const Montgomery<K>& m() const { return m_; }

  // The curve and starting point of sigma. false when a division failed: f
  // then holds the divisor of n that made it fail.
  bool choose(std::uint64_t sigma, Point<K>& q, word* f) {
    u64 s[K], u[K], v[K], t[K], w[K];
    small(sigma, s);
    m_.sqr(s, u);
    small(5, t);
    m_.sub(u, t, u);  // u = sigma^2 - 5
    m_.add(s, s, v);
    m_.add(v, v, v);  // v = 4 sigma
    m_.sqr(u, t);
    m_.mul(t, u, q.x);  // u^3
    m_.sqr(v, t);
    m_.mul(t, v, q.z);  // v^3
    // (A + 2) / 4 = (v - u)^3 (3u + v) / (16 u^3 v)
    m_.sub(v, u, t);
    m_.sqr(t, w);
    m_.mul(w, t, w);
    m_.add(u, u, t);
    m_.add(t, u, t);
    m_.add(t, v, t);
    m_.mul(w, t, w);
    m_.mul(q.x, v, t);
    for (int i = 0; i < 4; ++i) m_.add(t, t, t);
    if (!invert(t, t, f)) return false;
    m_.mul(w, t, a24_);
    return true;
  }

  // r = 2 p.
  void dbl(const Point<K>& p, Point<K>& r) const {
    u64 s[K], d[K], t[K];
    m_.add(p.x, p.z, s);
    m_.sqr(s, s);
    m_.sub(p.x, p.z, d);
    m_.sqr(d, d);
    m_.sub(s, d, t);  // 4 x z
    m_.mul(s, d, r.x);
    m_.mul(a24_, t, s);
    m_.add(s, d, s);
    m_.mul(t, s, r.z);
  }

  // r = p + q, given diff = p - q; r may be any of them.
  void add(const Point<K>& p, const Point<K>& q, const Point<K>& diff, Point<K>& r) const {
    u64 a[K], b[K], c[K], d[K];
    m_.sub(p.x, p.z, a);
    m_.add(q.x, q.z, b);
    m_.mul(a, b, a);
    m_.add(p.x, p.z, c);
    m_.sub(q.x, q.z, d);
    m_.mul(c, d, c);
    m_.add(a, c, b);
    m_.sub(a, c, d);
    m_.sqr(b, b);
    m_.sqr(d, d);
    m_.mul(diff.x, d, d);
    m_.mul(diff.z, b, r.x);
    for (int j = 0; j < K; ++j) r.z[j] = d[j];
  }

  void triple(Point<K>& p) const {
    Point<K> t;
    dbl(p, t);
    add(p, t, p, p);
  }

  // p = k p for k >= 1, by Montgomery's ladder.
  void multiply(std::uint64_t k, Point<K>& p) const {
    if (k == 1) return;
    Point<K> r0 = p;
    Point<K> r1;
    dbl(p, r1);
    for (int i = 62 - std::countl_zero(k); i >= 0; --i) {
      if ((k >> i & 1) != 0) {
        add(r1, r0, p, r0);
        dbl(r1, r1);
      } else {
        add(r0, r1, p, r1);
        dbl(r0, r0);
      }
    }
    p = r0;
  }

  // out = 1 / a, in Montgomery form both; false, with the divisor of n that
  // a shares in f, when there is no inverse. out may be a.
  bool invert(const u64* a, u64* out, word* f) const {
    big plain;
    big inverse;
    m_.from_form(a, plain);
    if (!detail::modular_inverse(plain, n_, inverse, f)) return false;
    m_.to_form(inverse, out);
    return true;
  }

  // Brings count points to z = 1 with a single inversion; x receives the
  // affine x coordinates. false as `invert` is.
  bool normalise(const Point<K>* p, int count, u64 (*x)[K], word* f) const {
    // x[i] holds the product of z[0 .. i] until the inverses come back.
    for (int j = 0; j < K; ++j) x[0][j] = p[0].z[j];
    for (int i = 1; i < count; ++i) m_.mul(x[i - 1], p[i].z, x[i]);
    u64 inv[K];
    if (!invert(x[count - 1], inv, f)) return false;
    for (int i = count - 1; i > 0; --i) {
      u64 zi[K];
      m_.mul(inv, x[i - 1], zi);  // 1 / z[i]
      m_.mul(inv, p[i].z, inv);
      m_.mul(zi, p[i].x, x[i]);
    }
    m_.mul(inv, p[0].x, x[0]);
    return true;
  }

  // f = gcd(a, n) for a in Montgomery form; true when f > 1.
  bool shares(const u64* a, word* f) const {
    big plain;
    m_.from_form(a, plain);
    ueuclid(plain, n_, f);
    return UCMP(f, one) > 0;
  }

 private:
  void small(std::uint64_t v, u64* out) const {
    big b;
    b[0] = 8;
    for (int i = 0; i < 4; ++i) b[1 + i] = static_cast<word>(static_cast<uint>(v >> (16 * i)));
    while (b[0] > 2 && b[b[0] / 2] == 0) b[0] = static_cast<word>(b[0] - 2);
    m_.to_form(b, out);
  }

  const Montgomery<K>& m_;
  const word* n_;
  u64 a24_[K];
};

// k p for an odd prime k by the chain of prac.h from the start r: A = x p,
// B = y p and C = +-(x - y) p with k = d x + e y, each rule of the chain
// done on the points.
template <int K>
void prac(const Curve<K>& c, std::uint64_t k, std::uint64_t r, Point<K>& p) {
  std::uint64_t d = k - r;
  std::uint64_t e = 2 * r - k;
  Point<K> a;
  Point<K> b = p;
  Point<K> cc = p;
  Point<K> t;
  Point<K> t2;
  c.dbl(p, a);
  while (d != e) {
    if (d < e) {
      std::swap(d, e);
      std::swap(a, b);
    }
    int rule;
    detail::prac_rule(d, e, rule);
    switch (rule) {
      case 1:
        c.add(a, b, cc, t);
        c.add(t, a, b, t2);
        c.add(b, t, a, b);
        a = t2;
        break;
      case 2:
      case 4:
        c.add(a, b, cc, b);
        c.dbl(a, a);
        break;
      case 3:
        c.add(b, a, cc, t);
        cc = b;
        b = t;
        break;
      case 5:
        c.add(cc, a, b, cc);
        c.dbl(a, a);
        break;
      case 6:
        c.dbl(a, t);
        c.add(a, b, cc, t2);
        c.add(t, a, a, a);
        c.add(t, t2, cc, t);
        cc = b;
        b = t;
        break;
      case 7:
        c.add(a, b, cc, t);
        c.add(t, a, b, b);
        c.triple(a);
        break;
      case 8:
        c.add(a, b, cc, t);
        c.add(cc, a, b, cc);
        b = t;
        c.triple(a);
        break;
      default:
        c.add(cc, b, a, cc);
        c.dbl(b, b);
        break;
    }
  }
  c.add(a, b, cc, p);
}

// Polls the stop check once in this many primes: the answer comes within
// milliseconds.
constexpr int kPollEvery = 256;

// Stage 1: q = (product of all prime powers up to b1) q. -1 when stopped,
// 0 otherwise.
template <int K>
int stage1(const Curve<K>& c, long b1, Point<K>& q, StopCheck stop) {
  PrimeWindow window;
  int primes = 0;  // odd primes
  for (long lo = 0; lo <= b1; lo += PrimeWindow::kSpan) {
    const long len = b1 + 1 - lo < PrimeWindow::kSpan ? b1 + 1 - lo : PrimeWindow::kSpan;
    window.sieve(lo, len);
    for (long p = lo; p < lo + len; ++p) {
      if (!window.prime(p)) continue;
      if (p == 2) {
        for (long pe = 2; pe <= b1; pe *= 2) c.dbl(q, q);
        continue;
      }
      const auto k = static_cast<std::uint64_t>(p);
      const std::uint64_t r = detail::prac_start(primes, k);
      for (long pe = p; pe <= b1; pe *= p) {
        prac(c, k, r, q);
        if (pe > b1 / p) break;
      }
      if (++primes % kPollEvery == 0 && stop()) return -1;
    }
  }
  return 0;
}

// Stage 2 as described at the top. 1 with f when a divisor was found, 0
// with nothing, -1 when stopped.
template <int K>
int stage2(const Curve<K>& c, long b1, long b2, const Point<K>& q, word* f, StopCheck stop) {
  const Montgomery<K>& m = c.m();
  detail::PairSource pairs(b1, b2);
  const int nb = detail::stage2_baby_count(pairs.span());
  const std::array<int, detail::kStage2MaxBabies>& baby_j = detail::stage2_babies();

  // Baby steps: the odd multiples j q below the span, the last two at hand,
  // kept where j is prime to D; brought to z = 1 a batch at a time in the
  // room of the giant steps.
  Point<K> points[kGiantBatch];
  u64 baby_x[detail::kStage2MaxBabies][K];
  {
    Point<K> q2;
    c.dbl(q, q2);
    Point<K> prev = q;  // (j - 2) q
    Point<K> cur = q;   // j q
    int kept = 0;
    int done = 0;  // baby steps brought to z = 1
    for (long j = 1; kept < nb; j += 2) {
      if (j > 1) {
        Point<K> next;
        if (j == 3) {
          c.add(q2, q, q, next);
        } else {
          c.add(cur, q2, prev, next);
        }
        prev = cur;
        cur = next;
      }
      if (j != baby_j[static_cast<std::size_t>(kept)]) continue;
      points[kept - done] = cur;
      ++kept;
      if (kept - done == kGiantBatch || kept == nb) {
        if (!c.normalise(points, kept - done, baby_x + done, f)) return 1;
        done = kept;
      }
    }
  }

  // Giant steps from the first on, each the last plus D q.
  Point<K> dq = q;
  c.multiply(static_cast<std::uint64_t>(kD), dq);
  const long g0 = detail::stage2_first_giant(b1);
  const long g_end = detail::stage2_last_giant(b2);
  Point<K> g_prev = dq;
  c.multiply(static_cast<std::uint64_t>(g0), g_prev);
  Point<K> g_cur = dq;
  c.multiply(static_cast<std::uint64_t>(g0 + 1), g_cur);

  u64 giant_x[kGiantBatch][K];
  // Products into several accumulators in turn: each product waits only for
  // the one before the last few, so their latencies overlap.
  constexpr int kLanes = 4;
  u64 acc[kLanes][K];
  for (auto& lane : acc) {
    for (int j = 0; j < K; ++j) lane[j] = m.one[j];
  }
  int lane = 0;
  for (long first = g0; first <= g_end; first += kGiantBatch) {
    const int count = static_cast<int>(g_end - first + 1 < kGiantBatch ? g_end - first + 1 : kGiantBatch);
    for (int t = 0; t < count; ++t) {
      if (first + t == g0) {
        points[t] = g_prev;
      } else if (first + t == g0 + 1) {
        points[t] = g_cur;
      } else {
        Point<K> next;
        c.add(g_cur, dq, g_prev, next);
        g_prev = g_cur;
        g_cur = next;
        points[t] = next;
      }
    }
    if (!c.normalise(points, count, giant_x, f)) return 1;
    pairs.begin(first, count);
    for (int t = 0; t < count; ++t) {
      int listed;
      const std::uint16_t* babies = pairs.next(listed);
      for (int k = 0; k < listed; ++k) {
        u64 d[K];
        m.sub(giant_x[t], baby_x[babies[k]], d);
        m.mul(acc[lane], d, acc[lane]);
        lane = (lane + 1) % kLanes;
      }
    }
    // A gcd per batch: it costs a few products in ten thousand, ends a
    // curve that found its factor early, and lowers the risk that every
    // prime of n comes at once.
    for (int i = 1; i < kLanes; ++i) m.mul(acc[0], acc[i], acc[0]);
    for (int i = 1; i < kLanes; ++i) {
      for (int j = 0; j < K; ++j) acc[i][j] = m.one[j];
    }
    if (c.shares(acc[0], f)) return 1;
    if (stop()) return -1;
  }
  return 0;
}

template <int K>
int curve(const word* n, std::uint64_t sigma, long b1, long b2, word* f, StopCheck stop) {
  const Montgomery<K> m(n);
  Curve<K> c(m, n);
  Point<K> q;
  if (!c.choose(sigma, q, f)) return 1;
  const int s1 = stage1(c, b1, q, stop);
  if (s1 < 0) return -1;
  if (c.shares(q.z, f)) return 1;
  if (b2 <= b1) return 0;
  return stage2(c, b1, b2, q, f, stop);
}

}  // namespace

int ecm_curve(const word* n, std::uint64_t sigma, long b1, long b2, word* f, StopCheck stop) {
  ARITH_EXPECT(contract::magnitude(n, kBigLimbs) && odd(n) == 1 && UCMP(n, one) > 0 && sigma >= 6 &&
               2 * b1 >= kD && b1 <= b2 && b2 < PrimeWindow::kLimit);
  const int found = detail::with_word_count(
      detail::magnitude_limbs(n), []<int K>(auto... args) { return curve<K>(args...); }, n, sigma, b1, b2, f, stop);
  if (found <= 0) UMOV(one, f);
  return found;
}

}  // namespace arith
