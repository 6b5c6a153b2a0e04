// Each operation of the library beside its GMP counterpart, on the same
// operands, at 2, 6, 21 and 49 limbs of 16 bits. The table at the end gives
// the ratio of our time to GMP's for every operation and size.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "arith.h"
#include "gmp_bridge.h"
#include "ratio_table.h"

namespace {

using arith::word;

constexpr int kSizes[] = {2, 6, 21, 49};
// Several operands per size, taken in turn, so that one lucky operand does
// not decide a figure.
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

// --- UMUL: k by k limbs -----------------------------------------------------

struct MulOperands {
  Pair x[kOperands], y[kOperands];
  explicit MulOperands(int k) {
    mpz_t v;
    mpz_init(v);
    for (int i = 0; i < kOperands; ++i) {
      bench::random_number(rng(), k, v);
      x[i].set(v);
      bench::random_number(rng(), k, v);
      y[i].set(v);
    }
    mpz_clear(v);
  }
};

void umul_ours(benchmark::State& state, MulOperands* o) {
  arith::wider z;
  mpz_t check;
  mpz_init(check);
  mpz_mul(check, o->x[0].z, o->y[0].z);
  arith::UMUL(o->x[0].w, o->y[0].w, z);
  if (!same(z, check)) state.SkipWithError("UMUL differs from mpz_mul");
  mpz_clear(check);
  int i = 0;
  for (auto _ : state) {
    arith::UMUL(o->x[i].w, o->y[i].w, z);
    benchmark::DoNotOptimize(z);
    i = (i + 1) % kOperands;
  }
}

void umul_gmp(benchmark::State& state, MulOperands* o) {
  mpz_t z;
  mpz_init2(z, 64 * 100);
  int i = 0;
  for (auto _ : state) {
    mpz_mul(z, o->x[i].z, o->y[i].z);
    benchmark::DoNotOptimize(z);
    i = (i + 1) % kOperands;
  }
  mpz_clear(z);
}

// --- udiv: 2k by k limbs ----------------------------------------------------

struct DivOperands : MulOperands {
  explicit DivOperands(int k) : MulOperands(k) {
    mpz_t v;
    mpz_init(v);
    for (int i = 0; i < kOperands; ++i) {
      bench::random_number(rng(), 2 * k, v);
      x[i].set(v);
    }
    mpz_clear(v);
  }
};


void udiv_ours(benchmark::State& state, DivOperands* o) {
  // x holds the 2k-limb dividends, y the k-limb divisors.
  arith::wide q, r;
  mpz_t cq, cr;
  mpz_inits(cq, cr, nullptr);
  mpz_tdiv_qr(cq, cr, o->x[0].z, o->y[0].z);
  arith::udiv(o->x[0].w, o->y[0].w, q, r);
  if (!same(q, cq) || !same(r, cr)) state.SkipWithError("udiv differs from mpz_tdiv_qr");
  mpz_clears(cq, cr, nullptr);
  int i = 0;
  for (auto _ : state) {
    arith::udiv(o->x[i].w, o->y[i].w, q, r);
    benchmark::DoNotOptimize(q);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kOperands;
  }
}

void udiv_gmp(benchmark::State& state, DivOperands* o) {
  mpz_t q, r;
  mpz_init2(q, 64 * 100);
  mpz_init2(r, 64 * 100);
  int i = 0;
  for (auto _ : state) {
    mpz_tdiv_qr(q, r, o->x[i].z, o->y[i].z);
    benchmark::DoNotOptimize(q);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kOperands;
  }
  mpz_clears(q, r, nullptr);
}


// --- upowmod: 101^(n-1) mod n, the Fermat test ------------------------------

struct PowOperands {
  Pair n[kOperands], e[kOperands], base;
  explicit PowOperands(int k) {
    mpz_t v;
    mpz_init(v);
    for (int i = 0; i < kOperands; ++i) {
      bench::random_number(rng(), k, v);
      mpz_setbit(v, 0);  // the checker only tests odd numbers past the small primes
      n[i].set(v);
      mpz_sub_ui(v, v, 1);
      e[i].set(v);
    }
    mpz_set_ui(v, 101);
    base.set(v);
    mpz_clear(v);
  }
};

void upowmod_ours(benchmark::State& state, PowOperands* o) {
  arith::big y;
  mpz_t check;
  mpz_init(check);
  mpz_powm(check, o->base.z, o->e[0].z, o->n[0].z);
  arith::upowmod(o->base.w, o->e[0].w, o->n[0].w, y);
  if (!same(y, check)) state.SkipWithError("upowmod differs from mpz_powm");
  mpz_clear(check);
  int i = 0;
  for (auto _ : state) {
    arith::upowmod(o->base.w, o->e[i].w, o->n[i].w, y);
    benchmark::DoNotOptimize(y);
    i = (i + 1) % kOperands;
  }
}

void upowmod_gmp(benchmark::State& state, PowOperands* o) {
  mpz_t y;
  mpz_init2(y, 64 * 100);
  int i = 0;
  for (auto _ : state) {
    mpz_powm(y, o->base.z, o->e[i].z, o->n[i].z);
    benchmark::DoNotOptimize(y);
    i = (i + 1) % kOperands;
  }
  mpz_clear(y);
}

// --- number_to_string, base 10 ----------------------------------------------

struct TextOperands {
  Pair x[kOperands];
  explicit TextOperands(int k) {
    mpz_t v;
    mpz_init(v);
    for (int i = 0; i < kOperands; ++i) {
      bench::random_number(rng(), k, v);
      x[i].set(v);
    }
    mpz_clear(v);
  }
};

void to_string_ours(benchmark::State& state, TextOperands* o) {
  char check[300];
  mpz_get_str(check, 10, o->x[0].z);
  if (std::string(arith::number_to_string(o->x[0].w, 10)) != check)
    state.SkipWithError("number_to_string differs from mpz_get_str");
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(arith::number_to_string(o->x[i].w, 10));
    i = (i + 1) % kOperands;
  }
}

void to_string_gmp(benchmark::State& state, TextOperands* o) {
  char text[300];
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mpz_get_str(text, 10, o->x[i].z));
    i = (i + 1) % kOperands;
  }
}

// --- TDIV1 by the 54 primes below 256 ---------------------------------------

void tdiv1_ours(benchmark::State& state, TextOperands* o) {
  static const auto primes = small_primes();
  for (arith::uint p : primes) {
    if (arith::TDIV1(o->x[0].w, p) != mpz_fdiv_ui(o->x[0].z, p)) {
      state.SkipWithError("TDIV1 differs from mpz_fdiv_ui");
      break;
    }
  }
  int i = 0;
  for (auto _ : state) {
    unsigned sum = 0;
    for (arith::uint p : primes) sum += arith::TDIV1(o->x[i].w, p);
    benchmark::DoNotOptimize(sum);
    i = (i + 1) % kOperands;
  }
}

void tdiv1_gmp(benchmark::State& state, TextOperands* o) {
  static const auto primes = small_primes();
  int i = 0;
  for (auto _ : state) {
    unsigned long sum = 0;
    for (arith::uint p : primes) sum += mpz_fdiv_ui(o->x[i].z, p);
    benchmark::DoNotOptimize(sum);
    i = (i + 1) % kOperands;
  }
}

template <class Operands>
void register_pair(const char* op, int k, void (*ours)(benchmark::State&, Operands*),
                   void (*gmp)(benchmark::State&, Operands*)) {
  // Lives for the whole run; both sides read the very same numbers.
  auto* operands = new Operands(k);
  const std::string base = std::string(op) + "/" + std::to_string(k);
  benchmark::RegisterBenchmark((base + "/ours").c_str(), ours, operands);
  benchmark::RegisterBenchmark((base + "/gmp").c_str(), gmp, operands);
}

}  // namespace

int main(int argc, char** argv) {
  for (int k : kSizes) register_pair<PowOperands>("upowmod", k, upowmod_ours, upowmod_gmp);
  for (int k : kSizes) register_pair<DivOperands>("udiv", k, udiv_ours, udiv_gmp);
  for (int k : kSizes) register_pair<MulOperands>("UMUL", k, umul_ours, umul_gmp);
  for (int k : kSizes)
    register_pair<TextOperands>("number_to_string", k, to_string_ours, to_string_gmp);
  for (int k : kSizes) register_pair<TextOperands>("TDIV1x54", k, tdiv1_ours, tdiv1_gmp);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioTable table("ours", "gmp", "ours / GMP", 1e6, "µs");
  table.order({"upowmod", "udiv", "UMUL", "number_to_string", "TDIV1x54"});
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}
