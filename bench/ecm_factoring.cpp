// Complete factoring of products of two primes of equal size, the hard case
// of the elliptic-curve method. Each iteration factors the next product of a
// fixed set with its own seed; the median and the slowest time of the run
// are reported beside the mean, since the luck of the curves spreads them.
//
// The 40-digit products run by default; the 50- and 60-digit ones, which
// take seconds to a minute each, only with --large.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "arith.h"

namespace {

constexpr int kProducts = 8;

// The product of two primes of `digits` digits each, the k-th of a fixed set.
void product(int digits, int k, arith::word* n) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, static_cast<unsigned long>(1000 * digits + k));
  mpz_t low, p, q, pq;
  mpz_inits(low, p, q, pq, nullptr);
  mpz_ui_pow_ui(low, 10, static_cast<unsigned long>(digits - 1));
  for (mpz_ptr f : {p, q}) {
    mpz_urandomm(f, state, low);
    mpz_mul_ui(f, f, 9);
    mpz_add(f, f, low);
    mpz_nextprime(f, f);
  }
  mpz_mul(pq, p, q);
  // Limbs of 16 bits, least significant first.
  std::size_t count = 0;
  mpz_export(n + 1, &count, -1, 2, 0, 0, pq);
  n[0] = static_cast<arith::word>(2 * count);
  mpz_clears(low, p, q, pq, nullptr);
  gmp_randclear(state);
}

struct Curves {
  long curves = 0;
};

void factor_products(benchmark::State& state, int digits) {
  std::vector<double> seconds;
  Curves counted;
  int k = 0;
  for (auto _ : state) {
    arith::big n;
    product(digits, k % kProducts, n);
    static arith::big p[8];
    static int alfa[8];
    int q = 0;
    arith::FactorWatch watch;
    watch.seconds = 0;
    watch.seed = static_cast<std::uint64_t>(k);
    watch.context = &counted;
    watch.progress = [](void* c, const arith::FactorProgress& now) {
      if (std::strcmp(now.method, "ecm") == 0) ++static_cast<Curves*>(c)->curves;
    };
    const auto start = std::chrono::steady_clock::now();
    const arith::FactorEnd end = arith::factor_completely(n, watch, p, alfa, &q);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (end != arith::FactorEnd::complete || q != 2) state.SkipWithError("not factored");
    ++k;
  }
  std::sort(seconds.begin(), seconds.end());
  state.counters["median_s"] = seconds[seconds.size() / 2];
  state.counters["max_s"] = seconds.back();
  state.counters["curves"] = static_cast<double>(counted.curves) / static_cast<double>(seconds.size());
}

}  // namespace

int main(int argc, char** argv) {
  bool large = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") == 0) {
      large = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::RegisterBenchmark("factor/40_digits", factor_products, 20)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(large ? 2 * kProducts : 1);
  if (large) {
    benchmark::RegisterBenchmark("factor/50_digits", factor_products, 25)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kProducts);
    benchmark::RegisterBenchmark("factor/60_digits", factor_products, 30)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(4);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
