// Complete factoring of a number whose small factors are gone: the composite
// parts are split until the probable-prime test accepts every part, by a
// short Pollard rho, then elliptic curves with rising bounds, and for a part
// of the quadratic sieve's sizes the sieve once the curves have had a third
// of the time it is expected to take, all within a time budget.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/limbs.h"
#include "library/ecm_levels.h"
#include "library/perfect_power.h"
#include "library/prime_list.h"
#include "library/short_rho.h"

namespace arith {

namespace {

constexpr long kRhoSteps = 1L << 15;
// The sizes of composite part that the quadratic sieve splits faster than
// the curves (from 30 digits on, measured with products of two equal
// primes: bench/README.md), and its time on one core of this project's
// machine every ten digits from 30 to 100 (measured to 80, the rest
// projected), between which it grows geometrically.
constexpr int kSieveFromDigits = 30;
constexpr int kSieveToDigits = 100;
constexpr double kSieveSeconds[] = {0.007, 0.027, 0.19, 2.0, 23, 200, 1800, 16000};

double expected_sieve_seconds(int digits) {
  const int last = static_cast<int>(sizeof kSieveSeconds / sizeof kSieveSeconds[0]) - 1;
  const double at = std::clamp((digits - kSieveFromDigits) / 10.0, 0.0, static_cast<double>(last));
  const int i = std::min(static_cast<int>(at), last - 1);
  return kSieveSeconds[i] * std::pow(kSieveSeconds[i + 1] / kSieveSeconds[i], at - i);
}
constexpr int kTrialLimit = 1000;
// Parts pending at once: each is above kTrialLimit and their product is at
// most nn, below 2^784.
constexpr int kMaxParts = 80;

// A curve's time on one core of this project's machine: about linear in
// its stage-1 bound, slowly growing with the size of the number (measured
// at 30 to 80 digits and b1 = 2000 to 50000).
double curve_seconds(long b1, double digits) { return static_cast<double>(b1) * (0.2 + 0.01 * digits) * 1e-6; }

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

  // The watch for the sieve: the time that is left, the threads, the stop
  // and progress of the run.
  FactorWatch sieve_watch() const {
    FactorWatch w = watch_;
    if (watch_.seconds > 0) {
      w.seconds = watch_.seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      if (w.seconds <= 0) w.seconds = 1e-3;
    }
    return w;
  }
  void end_by(SieveEnd end) {
    if (end == SieveEnd::stopped) end_ = FactorEnd::stopped;
    if (end == SieveEnd::out_of_time) end_ = FactorEnd::out_of_time;
  }

  void tell(const char* method, const word* n, long b1, int curve, int curves) const {
    if (watch_.progress == nullptr) return;
    const int digits = static_cast<int>(std::floor(std::log10(doubleValue(n)))) + 1;
    watch_.progress(watch_.context, FactorProgress{method, digits, b1, curve, curves});
  }

  // Runs curves from where the last part left off, so a cofactor does not
  // repeat the bounds its factor needed. true with 1 < f < n. A budget
  // above 0 also ends them, false without the run being over, once the
  // curves run would take that many seconds on this project's machine by
  // a model of their cost: counted, not timed, so that the same seed runs
  // the same curves.
  bool curves(const word* n, word* f, double budget = 0) {
    const double digits = std::floor(std::log10(doubleValue(n))) + 1;
    double spent = 0;
    for (;;) {
      const detail::EcmLevel& level = detail::kEcmLevels[level_];
      if (curve_ == level.curves) {
        if (level_ + 1 < detail::kEcmLevelCount) ++level_;
        curve_ = 0;
        continue;
      }
      if (over()) return false;
      if (budget > 0 && spent >= budget) return false;
      spent += curve_seconds(level.b1, digits);
      ++curve_;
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

// Splits the composite c, no perfect power, into parts pushed back: rho,
// then for the sieve's sizes the curves for a third of its expected time
// (they find a factor of up to a third of the digits sooner) and the sieve;
// beyond its sizes, or when it could not, the curves. false when the run
// ended first.
bool split(Run& run, Parts& parts, const word* c, int threads) {
  big f;
  auto halves = [&] {
    wide quotient;
    big rem;
    udiv(c, f, quotient, rem);
    parts.push(f);
    parts.push(quotient);
    return true;
  };
  run.tell("rho", c, 0, 0, 0);
  if (detail::short_rho(c, kRhoSteps, f, run.check())) return halves();
  if (run.over()) return false;
  const int digits = static_cast<int>(std::floor(std::log10(doubleValue(c)))) + 1;
  if (digits >= kSieveFromDigits && digits <= kSieveToDigits) {
    const double expected = expected_sieve_seconds(digits) / std::max(1, threads);
    if (run.curves(c, f, expected / 3)) return halves();
    if (run.over()) return false;
    big pieces[kSieveParts];
    int count = 0;
    const SieveEnd end = quadratic_sieve(c, run.sieve_watch(), pieces, &count);
    if (end == SieveEnd::split) {
      for (int i = 0; i < count; ++i) parts.push(pieces[i]);
      return true;
    }
    run.end_by(end);
    if (run.over()) return false;
    // Out of memory, or no proper dependency: the curves, which need neither.
  }
  return run.curves(c, f) && halves();
}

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
  big s;
  while (!parts.empty()) {
    parts.pop(c);
    // A part is taken for a prime by the strict test, never by primTestP's
    // fixed bases: a composite written as a prime would make every later
    // term wrong.
    if (is_prime(c) == 1) {
      parts.record(c);
      continue;
    }
    // A power would take the curves as long as different primes of its
    // root's size, and neither rho nor the sieve can split it.
    if (const int e = detail::perfect_power(c, s, kTrialLimit); e > 1) {
      for (int i = 0; i < e; ++i) parts.push(s);
      continue;
    }
    if (!split(run, parts, c, watch.threads)) {
      parts.push(c);
      return run.end();
    }
  }
  return FactorEnd::complete;
}

}  // namespace arith
