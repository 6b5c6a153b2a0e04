// Brent's cycle finding on x -> x^2 + c with the differences multiplied
// together and one gcd per batch; a batch whose gcd is n is replayed step by
// step, and if that still gives n the next c is tried.
#include "library/short_rho.h"

#include "kernel/limb64.h"
#include "kernel/limbs.h"
#include "library/montgomery.h"

namespace arith::detail {

namespace {

constexpr long kBatch = 128;

template <int K>
class Rho {
 public:
  Rho(const Montgomery<K>& m, const word* n) : m_(m), n_(n) {}

  // One walk with constant c; 1 found (f), 0 nothing within the steps left,
  // -1 stopped or the walk gave n.
  int walk(unsigned c_value, long& steps, word* f, StopCheck stop) {
    for (int j = 0; j < K; ++j) c_[j] = m_.one[j];
    for (unsigned i = 1; i < c_value; ++i) m_.add(c_, m_.one, c_);
    u64 x[K], y[K], ys[K], q[K], d[K];
    for (int j = 0; j < K; ++j) y[j] = m_.one[j];
    m_.add(y, y, y);  // start at 2
    for (int j = 0; j < K; ++j) q[j] = m_.one[j];
    for (long r = 1; steps > 0; r *= 2) {
      for (int j = 0; j < K; ++j) x[j] = y[j];
      for (long i = 0; i < r; ++i) step(y);
      steps -= r;
      for (long k = 0; k < r && steps > 0; k += kBatch) {
        for (int j = 0; j < K; ++j) ys[j] = y[j];
        const long batch = r - k < kBatch ? r - k : kBatch;
        for (long i = 0; i < batch; ++i) {
          step(y);
          m_.sub(x, y, d);
          m_.mul(q, d, q);
        }
        steps -= batch;
        if (!shares(q, f)) continue;
        if (UCMP(f, n_) != 0) return 1;
        // Every prime at once: replay the batch one step at a time.
        for (long i = 0; i < batch; ++i) {
          step(ys);
          m_.sub(x, ys, d);
          if (shares(d, f)) return UCMP(f, n_) != 0 ? 1 : -1;
        }
        return -1;
      }
      if (stop()) return -1;
    }
    return 0;
  }

 private:
  void step(u64* v) const {
    m_.sqr(v, v);
    m_.add(v, c_, v);
  }

  bool shares(const u64* a, word* f) const {
    big plain;
    m_.from_form(a, plain);
    ueuclid(plain, n_, f);
    return UCMP(f, one) > 0;
  }

  const Montgomery<K>& m_;
  const word* n_;
  u64 c_[K];
};

template <int K>
bool rho(const word* n, long iterations, word* f, StopCheck stop) {
  const Montgomery<K> m(n);
  Rho<K> walker(m, n);
  big g;
  long steps = iterations;
  for (unsigned c = 1; steps > 0 && !stop(); ++c) {
    const int found = walker.walk(c, steps, g, stop);
    if (found == 1) {
      UMOV(g, f);
      return true;
    }
    if (found == 0) return false;
  }
  return false;
}

}  // namespace

bool short_rho(const word* n, long iterations, word* f, StopCheck stop) {
  return with_word_count(
      magnitude_limbs(n), []<int K>(auto... args) { return rho<K>(args...); }, n, iterations, f, stop);
}

}  // namespace arith::detail
