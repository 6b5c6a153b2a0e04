// Each operation of the library beside its GMP counterpart, on the same
// operands, at 2, 6, 21 and 49 limbs of 16 bits. Before anything is timed,
// every operand's result must be GMP's. Then the two sides run round after
// round, the one to go first taking turns, each round timing, for every
// operation and size, a batch of the same calls on each side: a stretch in
// which the shared machine is busy with other work falls on both sides of a
// round alike, and the median of the rounds' ratios (ours / GMP's) is hardly
// moved by the rounds it spoils. The table at the end gives that median with
// its quartiles, and each side's median time per call.
//
//   bench_arith [--rounds=N] [--batch_ms=M] [--filter=REGEX]
//
// --rounds sets the rounds (51 by default), --batch_ms the least processor
// time of one side's batch in milliseconds (5 by default), --filter the
// operations measured, by a regular expression searched in names such as
// "upowmod/21". The modular powers are measured at a length of each word
// count of their Montgomery products as well; where the processor has MULX
// and ADX, on those kernels (upowmod) and on the portable ones
// (upowmod-portable, what other processors run), in the same rounds.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "arith.h"
#include "gmp_bridge.h"
#include "library/montgomery_mulx.h"
#include "quantile.h"
#include "square_cycles.h"
#include "take_option.h"

namespace {

using arith::word;
using bench::quantile;

constexpr int kSizes[] = {2, 6, 21, 49};
// The modular powers at a length of each word count of 64 bits from 1 to 13.
constexpr int kPowerSizes[] = {2, 6, 10, 14, 18, 21, 26, 30, 34, 38, 42, 46, 49};
// Several operands per size, taken in turn, so that one lucky operand does
// not decide a figure; a batch holds whole turns, so both sides of a round do
// exactly the same work.
constexpr int kOperands = 8;

// A number in both representations.
struct Pair {
  arith::wider w{};
  mpz_t z;
  Pair() { mpz_init(z); }
  ~Pair() { mpz_clear(z); }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;
  void set(const mpz_t v) {
    mpz_set(z, v);
    bench::to_words(v, w);
  }
};

std::mt19937_64& rng() {
  static std::mt19937_64 r(20260101);
  return r;
}

// Fills `pairs` with random numbers of `limbs` limbs.
void random_pairs(Pair (&pairs)[kOperands], int limbs) {
  mpz_t v;
  mpz_init(v);
  for (Pair& p : pairs) {
    bench::random_number(rng(), limbs, v);
    p.set(v);
  }
  mpz_clear(v);
}

std::array<arith::uint, arith::kSmallPrimeCount> small_primes() {
  std::array<arith::uint, arith::kSmallPrimeCount> p{};
  int count = 0;
  for (unsigned c = 2; count < arith::kSmallPrimeCount; ++c) {
    bool prime = true;
    for (unsigned d = 2; d * d <= c; ++d) prime = prime && c % d != 0;
    if (prime) p[static_cast<std::size_t>(count++)] = static_cast<arith::uint>(c);
  }
  return p;
}

bool same(const word* x, const mpz_t v) {
  mpz_t t;
  mpz_init(t);
  bench::to_mpz(x, t);
  const bool eq = mpz_cmp(t, v) == 0;
  mpz_clear(t);
  return eq;
}

// Each operation below holds its operands and both sides' results, and
// gives ours(i) and gmp(i) on operand i, and same(i), whether the two agree
// there; `differs` names the fault when they do not.

// --- UMUL: k by k limbs -----------------------------------------------------

struct Mul {
  static constexpr const char* differs = "UMUL differs from mpz_mul";
  Pair x[kOperands], y[kOperands];
  arith::wider z{};
  mpz_t zz;
  explicit Mul(int k) {
    random_pairs(x, k);
    random_pairs(y, k);
    mpz_init2(zz, 64 * 100);
  }
  ~Mul() { mpz_clear(zz); }
  void ours(int i) {
    arith::UMUL(x[i].w, y[i].w, z);
    benchmark::DoNotOptimize(z);
  }
  void gmp(int i) {
    mpz_mul(zz, x[i].z, y[i].z);
    benchmark::DoNotOptimize(zz);
  }
  bool same(int i) {
    ours(i);
    gmp(i);
    return ::same(z, zz);
  }
};

// --- udiv: 2k by k limbs ----------------------------------------------------

struct Div {
  static constexpr const char* differs = "udiv differs from mpz_tdiv_qr";
  Pair u[kOperands], d[kOperands];
  arith::wide q{}, r{};
  mpz_t qq, rr;
  explicit Div(int k) {
    random_pairs(u, 2 * k);
    random_pairs(d, k);
    mpz_init2(qq, 64 * 100);
    mpz_init2(rr, 64 * 100);
  }
  ~Div() { mpz_clears(qq, rr, nullptr); }
  void ours(int i) {
    arith::udiv(u[i].w, d[i].w, q, r);
    benchmark::DoNotOptimize(q);
    benchmark::DoNotOptimize(r);
  }
  void gmp(int i) {
    mpz_tdiv_qr(qq, rr, u[i].z, d[i].z);
    benchmark::DoNotOptimize(qq);
    benchmark::DoNotOptimize(rr);
  }
  bool same(int i) {
    ours(i);
    gmp(i);
    return ::same(q, qq) && ::same(r, rr);
  }
};

// --- upowmod: 101^(n-1) mod n, the Fermat test ------------------------------

struct Pow {
  static constexpr const char* differs = "upowmod differs from mpz_powm";
  Pair n[kOperands], e[kOperands], base;
  arith::big y{};
  mpz_t yy;
  explicit Pow(int k) {
    mpz_t v;
    mpz_init(v);
    for (int i = 0; i < kOperands; ++i) {
      bench::random_number(rng(), k, v);
      mpz_setbit(v, 0);  // the audit only tests odd numbers past the small primes
      n[i].set(v);
      mpz_sub_ui(v, v, 1);
      e[i].set(v);
    }
    mpz_set_ui(v, 101);
    base.set(v);
    mpz_clear(v);
    mpz_init2(yy, 64 * 100);
  }
  ~Pow() { mpz_clear(yy); }
  void ours(int i) {
    arith::upowmod(base.w, e[i].w, n[i].w, y);
    benchmark::DoNotOptimize(y);
  }
  void gmp(int i) {
    mpz_powm(yy, base.z, e[i].z, n[i].z);
    benchmark::DoNotOptimize(yy);
  }
  bool same(int i) {
    ours(i);
    gmp(i);
    return ::same(y, yy);
  }
};

// The same on the portable Montgomery kernels, which a processor without
// MULX and ADX runs.
struct PortablePow : Pow {
  using Pow::Pow;
  void ours(int i) {
    arith::detail::use_mulx_kernels = false;
    Pow::ours(i);
    arith::detail::use_mulx_kernels = true;
  }
  bool same(int i) {
    ours(i);
    gmp(i);
    return ::same(y, yy);
  }
};

// --- number_to_string, base 10 ----------------------------------------------

struct Text {
  static constexpr const char* differs = "number_to_string differs from mpz_get_str";
  Pair x[kOperands];
  char text[300];
  explicit Text(int k) { random_pairs(x, k); }
  void ours(int i) { benchmark::DoNotOptimize(arith::number_to_string(x[i].w, 10)); }
  void gmp(int i) { benchmark::DoNotOptimize(mpz_get_str(text, 10, x[i].z)); }
  bool same(int i) {
    gmp(i);
    return std::string(arith::number_to_string(x[i].w, 10)) == text;
  }
};

// --- TDIV1 by the 54 primes below 256 ---------------------------------------

struct Remainders {
  static constexpr const char* differs = "TDIV1 differs from mpz_fdiv_ui";
  inline static const std::array<arith::uint, arith::kSmallPrimeCount> primes = small_primes();
  Pair x[kOperands];
  explicit Remainders(int k) { random_pairs(x, k); }
  void ours(int i) {
    unsigned sum = 0;
    for (arith::uint p : primes) sum += arith::TDIV1(x[i].w, p);
    benchmark::DoNotOptimize(sum);
  }
  void gmp(int i) {
    unsigned long sum = 0;
    for (arith::uint p : primes) sum += mpz_fdiv_ui(x[i].z, p);
    benchmark::DoNotOptimize(sum);
  }
  bool same(int i) {
    for (arith::uint p : primes)
      if (arith::TDIV1(x[i].w, p) != mpz_fdiv_ui(x[i].z, p)) return false;
    return true;
  }
};

// --- the rounds ---------------------------------------------------------------

// Processor time of this thread: time the machine gives to other work while
// a batch runs is not counted against it.
double seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Processor time of `calls` calls of one side, the operands in turn.
template <class Side>
double batch(Side side, long calls) {
  const double start = seconds();
  for (long c = 0; c < calls; ++c) side(static_cast<int>(c % kOperands));
  return seconds() - start;
}

// One operation at one size with the figures of its rounds.
struct Comparison {
  const char* op;
  int limbs;
  long calls = kOperands;  // a batch
  std::vector<double> ratio, ours, theirs;  // per round; times per call
  Comparison(const char* name, int k) : op(name), limbs(k) {}
  virtual ~Comparison() = default;
  virtual double ours_batch() = 0;
  virtual double gmp_batch() = 0;
};

template <class Op>
struct Timed : Comparison {
  Op operation;
  Timed(const char* name, int k) : Comparison(name, k), operation(k) {}
  double ours_batch() override {
    return batch([this](int i) { operation.ours(i); }, calls);
  }
  double gmp_batch() override {
    return batch([this](int i) { operation.gmp(i); }, calls);
  }
};

struct Settings {
  int rounds;
  double batch_seconds;
  std::regex filter;
};

// Adds the operation of `name` at every size that the filter lets through,
// checked against GMP on every operand and with its batch sized; false when
// the two disagree somewhere.
template <class Op>
bool add(const char* name, const Settings& s, std::vector<std::unique_ptr<Comparison>>& all,
         std::span<const int> sizes = kSizes) {
  bool agree = true;
  for (int k : sizes) {
    const std::string full = std::string(name) + "/" + std::to_string(k);
    if (!std::regex_search(full, s.filter)) continue;
    auto c = std::make_unique<Timed<Op>>(name, k);
    bool same = true;
    for (int i = 0; i < kOperands && same; ++i) {
      same = c->operation.same(i);
      if (!same) std::fprintf(stderr, "%s: %s on operand %d\n", full.c_str(), Op::differs, i);
    }
    agree = agree && same;
    if (!same) continue;
    // As many calls as make the quicker side's batch last the time asked for.
    while (std::min(c->ours_batch(), c->gmp_batch()) < s.batch_seconds) c->calls *= 2;
    std::printf("%-20s %9ld calls a batch\n", full.c_str(), c->calls);
    all.push_back(std::move(c));
  }
  return agree;
}

#if defined(__x86_64__)
// Cycles per Montgomery square at 1 to 13 words, on each set of kernels,
// beside the least the products need at the rate the core issues MULX.
template <int... K>
void square_cycles(std::integer_sequence<int, K...>) {
  const double per_cycle = bench::ticks_per_cycle();
  const bool mulx = arith::detail::use_mulx_kernels;
  const double mulx_rate = mulx ? 1.0 / bench::cycles_per_mulx(per_cycle) : 0.0;
  std::printf("\nCycles per Montgomery square, each on the result of the one before (%.3f time-stamp\n"
              "ticks a cycle, from dependent additions; MULX issued at %.2f a cycle):\n\n",
              per_cycle, mulx_rate);
  std::printf("| words | products | portable | MULX | least at %.2f a cycle | least at 1.5 a cycle |\n", mulx_rate);
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  auto row = [&]<int W>() {
    const double portable = bench::cycles_per_square<W, arith::detail::PortableKernels>(per_cycle);
    double fast = 0;
#if ARITH_MULX_KERNELS
    if (mulx) fast = bench::cycles_per_square<W, arith::detail::MulxKernels>(per_cycle);
#endif
    const int products = bench::square_products(W);
    std::printf("| %d | %d | %.1f | %.1f | %.1f | %.1f |\n", W, products, portable, fast,
                mulx ? products / mulx_rate : 0.0, products / 1.5);
  };
  (row.template operator()<K + 1>(), ...);
  std::fflush(stdout);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const int rounds = std::max(1, std::atoi(bench::take_option(argc, argv, "--rounds=", "51").c_str()));
  const double batch_ms = std::atof(bench::take_option(argc, argv, "--batch_ms=", "5").c_str());
  const std::string filter = bench::take_option(argc, argv, "--filter=", "");
  Settings s{rounds, 1e-3 * batch_ms, {}};
  try {
    s.filter = std::regex(filter);
  } catch (const std::regex_error&) {
    std::fprintf(stderr, "--filter=%s is no regular expression\n", filter.c_str());
    return 1;
  }
  if (argc > 1) {
    std::fprintf(stderr, "unknown argument %s\n"
                 "usage: bench_arith [--rounds=N] [--batch_ms=M] [--filter=REGEX]\n", argv[1]);
    return 1;
  }
  const bool mulx = arith::detail::use_mulx_kernels;
  std::printf("Montgomery products of upowmod: %s\n",
              mulx ? "MULX kernels, and as upowmod-portable the portable ones" : "portable kernels (no MULX/ADX)");
#if defined(__x86_64__)
  if (std::regex_search("sqr-cycles", s.filter)) square_cycles(std::make_integer_sequence<int, arith::detail::kMaxWords>{});
#endif
  std::vector<std::unique_ptr<Comparison>> all;
  bool agree = add<Pow>("upowmod", s, all, kPowerSizes);
  if (mulx) agree = add<PortablePow>("upowmod-portable", s, all, kPowerSizes) && agree;
  agree = add<Div>("udiv", s, all) && agree;
  agree = add<Mul>("UMUL", s, all) && agree;
  agree = add<Text>("number_to_string", s, all) && agree;
  agree = add<Remainders>("TDIV1x54", s, all) && agree;
  std::fflush(stdout);

  // Each round times every operation once, so that a busy stretch of the
  // machine, which can last longer than one operation's rounds and slow the
  // two sides unequally, falls on a few rounds of every operation rather
  // than on all the rounds of one.
  for (int r = 0; r < s.rounds; ++r) {
    for (const auto& c : all) {
      double a = 0;
      double b = 0;
      if (r % 2 == 0) {
        a = c->ours_batch();
        b = c->gmp_batch();
      } else {
        b = c->gmp_batch();
        a = c->ours_batch();
      }
      c->ratio.push_back(a / b);
      c->ours.push_back(a / static_cast<double>(c->calls));
      c->theirs.push_back(b / static_cast<double>(c->calls));
    }
  }

  std::printf("\nEach operation beside GMP's, %d rounds alternating, processor time: the median of the\n"
              "per-round ratios with its quartiles, and each side's median time per call.\n\n",
              s.rounds);
  std::printf("| operation | limbs | ours / GMP | quartiles | ours (µs) | gmp (µs) |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  for (const auto& c : all) {
    std::printf("| %s | %d | %.2f | %.2f to %.2f | %.3f | %.3f |\n", c->op, c->limbs, quantile(c->ratio, 0.5),
                quantile(c->ratio, 0.25), quantile(c->ratio, 0.75), 1e6 * quantile(c->ours, 0.5),
                1e6 * quantile(c->theirs, 0.5));
  }
  std::fflush(stdout);
  return agree ? 0 : 1;
}
