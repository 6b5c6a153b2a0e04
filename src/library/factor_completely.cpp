// Complete factoring of a number whose small factors are gone: the composite
// parts are split until the probable-prime test accepts every part, by a
// short Pollard rho and then by elliptic curves with rising bounds, within a
// time budget.
#include <chrono>
#include <cmath>
#include <cstdint>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limbs.h"
#include "library/ecm_levels.h"
#include "library/prime_list.h"
#include "library/short_rho.h"

namespace arith {

namespace {

constexpr long kRhoSteps = 1L << 15;
constexpr int kTrialLimit = 1000;
// Parts pending at once: each is above kTrialLimit and their product is at
// most nn, below 2^784.
constexpr int kMaxParts = 80;

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

class Run {
 public:
  explicit Run(const FactorWatch& watch)
      : watch_(watch), start_(std::chrono::steady_clock::now()), state_(watch.seed) {}

  StopCheck check() { return {&ask, this}; }
  bool over() {
    if (end_ != FactorEnd::complete) return true;
    if (watch_.stop()) {
      end_ = FactorEnd::stopped;
    } else if (watch_.seconds > 0 &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() >=
                   watch_.seconds) {
      end_ = FactorEnd::out_of_time;
    }
    return end_ != FactorEnd::complete;
  }
  FactorEnd end() const { return end_; }

  void tell(const char* method, const word* n, long b1, int curve, int curves) const {
    if (watch_.progress == nullptr) return;
    const int digits = static_cast<int>(std::floor(std::log10(doubleValue(n)))) + 1;
    watch_.progress(watch_.context, FactorProgress{method, digits, b1, curve, curves});
  }

  // Runs curves from where the last part left off, so a cofactor does not
  // repeat the bounds its factor needed. true with 1 < f < n.
  bool curves(const word* n, word* f) {
    for (;;) {
      const detail::EcmLevel& level = detail::kEcmLevels[level_];
      if (curve_ == level.curves) {
        if (level_ + 1 < detail::kEcmLevelCount) ++level_;
        curve_ = 0;
        continue;
      }
      ++curve_;
      if (over()) return false;
      tell("ecm", n, level.b1, curve_, level.curves);
      const std::uint64_t sigma = 6 + splitmix(state_) % (std::uint64_t{1} << 31);
      const int found = ecm_curve(n, sigma, level.b1, level.b2, f, check());
      if (found < 0) return false;
      if (found > 0 && UCMP(f, n) != 0) return true;
    }
  }

 private:
  static bool ask(void* self) { return static_cast<Run*>(self)->over(); }

  const FactorWatch& watch_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t state_;
  FactorEnd end_ = FactorEnd::complete;
  int level_ = 0;
  int curve_ = 0;
};

// The parts of nn not yet split, with the list the primes go to.
class Parts {
 public:
  Parts(word* nn, big* p, int* alfa, int* q) : nn_(nn), p_(p), alfa_(alfa), q_(q) {}

  void push(const word* part) { UMOV(part, parts_[count_++]); }
  bool empty() const { return count_ == 0; }
  void pop(word* part) { UMOV(parts_[--count_], part); }

  // Appends the prime with its exponent in nn and takes it out of nn and
  // every pending part.
  void record(const word* prime) {
    big f;
    wide sr;
    UMOV(prime, f);
    reduce(f, nn_, sr, p_, alfa_, q_);
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      wide quotient;
      big rem;
      for (;;) {
        udiv(parts_[i], prime, quotient, rem);
        if (!is_zero(rem)) break;
        UMOV(quotient, parts_[i]);
      }
      if (UCMP(parts_[i], one) != 0) UMOV(parts_[i], parts_[kept++]);
    }
    count_ = kept;
  }

 private:
  word* nn_;
  big* p_;
  int* alfa_;
  int* q_;
  big parts_[kMaxParts];
  int count_ = 0;
};

}  // namespace

FactorEnd factor_completely(word* nn, const FactorWatch& watch, big* p, int* alfa, int* q) {
  ARITH_EXPECT(contract::magnitude(nn, kBigLimbs) && UCMP(nn, one) >= 0 && *q >= 0);
  Run run(watch);
  Parts parts(nn, p, alfa, q);
  // The compiler's primes, not the table's: the caller need not have read
  // one.
  trial_division(nn, detail::kPrimeList.data(), detail::primes_below(kTrialLimit), TrialEnd::last_prime, p, alfa, q);
  if (UCMP(nn, one) != 0) parts.push(nn);

  big c;
  big f;
  big s;
  wide square;
  wide quotient;
  big rem;
  while (!parts.empty()) {
    parts.pop(c);
    // A part is taken for a prime by the strict test, never by primTestP's
    // fixed bases: a composite written as a prime would make every later
    // term wrong.
    if (is_prime(c) == 1) {
      parts.record(c);
      continue;
    }
    // A square would take the curves as long as two different primes of
    // its root's size, and rho cannot split it.
    BigUnsSqrt(c, s);
    UMUL(s, s, square);
    if (UCMP(square, c) == 0) {
      parts.push(s);
      continue;
    }
    run.tell("rho", c, 0, 0, 0);
    if (!detail::short_rho(c, kRhoSteps, f, run.check()) && !run.curves(c, f)) {
      parts.push(c);
      return run.end();
    }
    udiv(c, f, quotient, rem);
    parts.push(f);
    parts.push(quotient);
  }
  return FactorEnd::complete;
}

}  // namespace arith
