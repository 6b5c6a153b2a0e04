// The quadratic sieve beside PARI/GP's factorint and FLINT's quadratic
// sieve, on the same fixed random products of two primes of equal size:
// each number factored by every side in turn, the side to go first taking
// turns, processor time on one core, and per size the median of the
// per-number ratios. Then the sieve on all cores against one (the speed-up),
// and its peak memory at the largest size, in a child of its own.
#include <gmpxx.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arith.h"
#include "child_process.h"
#include "quantile.h"
#include "random_prime.h"
#include "take_option.h"

#if SEQAUDIT_HAVE_FLINT
#include <flint/fmpz.h>
#include <flint/fmpz_factor.h>
#include <flint/qsieve.h>
#endif

namespace fs = std::filesystem;

namespace {

double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The fixed numbers of a size, the same on every run, each with its
// smaller prime.
struct Semiprime {
  mpz_class n;
  mpz_class p;
};

std::vector<Semiprime> semiprimes(int digits, int count) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(static_cast<unsigned long>(26000 + digits));
  std::vector<Semiprime> v;
  while (static_cast<int>(v.size()) < count) {
    const mpz_class a = bench::random_prime(random, digits / 2);
    const mpz_class b = bench::random_prime(random, digits - digits / 2);
    const mpz_class n = a * b;
    if (static_cast<int>(n.get_str().size()) == digits) v.push_back({n, a < b ? a : b});
  }
  return v;
}

// Ours: the smaller factor found, and the time (processor time on one
// thread, wall time on more).
struct Timed {
  bool ok = false;
  double seconds = 0;
};

Timed ours(const mpz_class& n, const mpz_class& p, int threads) {
  arith::big nb;
  arith::string_to_number(n.get_str().c_str(), 10, nb);
  arith::FactorWatch watch;
  watch.seconds = 0;
  watch.threads = threads;
  arith::big parts[arith::kSieveParts];
  int count = 0;
  const double cpu = process_seconds();
  const double wall = wall_seconds();
  const arith::SieveEnd end = arith::quadratic_sieve(nb, watch, parts, &count);
  Timed t;
  t.seconds = threads == 1 ? process_seconds() - cpu : wall_seconds() - wall;
  if (end != arith::SieveEnd::split) return t;
  for (int i = 0; i < count; ++i)
    if (mpz_class(arith::number_to_string(parts[i], 10)) == p) t.ok = true;
  return t;
}

// PARI/GP's factorint in a gp child: the processor time gp itself reports
// for the call, so that its start is not counted.
Timed pari(const std::string& gp, const mpz_class& n, const mpz_class& p, const fs::path& dir) {
  const fs::path script = dir / "factor.gp";
  {
    std::ofstream out(script);
    out << "default(parisizemax, 2^31);\n"
        << "t = getabstime(); f = factorint(" << n.get_str() << "); t = getabstime() - t;\n"
        << "print(t); print(f[1, 1]); quit\n";
  }
  Timed t;
  if (bench::run(gp, {"-q", "-f", script.string()}, dir, dir / "out.txt", nullptr, (dir / "err.txt").c_str()) != 0)
    return t;
  std::ifstream in(dir / "out.txt");
  double ms = 0;
  std::string first;
  in >> ms >> first;
  t.seconds = ms / 1000;
  t.ok = !first.empty() && mpz_class(first) == p;
  return t;
}

#if SEQAUDIT_HAVE_FLINT
Timed flint(const mpz_class& n, const mpz_class& p) {
  fmpz_t fn;
  fmpz_init(fn);
  fmpz_set_mpz(fn, n.get_mpz_t());
  fmpz_factor_t f;
  fmpz_factor_init(f);
  const double cpu = process_seconds();
  qsieve_factor(f, fn);
  Timed t;
  t.seconds = process_seconds() - cpu;
  for (slong i = 0; i < f->num; ++i) {
    mpz_class v;
    fmpz_get_mpz(v.get_mpz_t(), f->p + i);
    if (v == p) t.ok = true;
  }
  fmpz_factor_clear(f);
  fmpz_clear(fn);
  return t;
}
#endif


std::string find_gp() {
  const char* path = std::getenv("PATH");
  std::stringstream in(path != nullptr ? path : "/usr/bin");
  std::string dir;
  while (std::getline(in, dir, ':'))
    if (access((dir + "/gp").c_str(), X_OK) == 0) return dir + "/gp";
  return "";
}

// Peak resident memory of the sieve on n with `threads` threads, in a
// child, so that nothing else this program did counts; megabytes, and the
// wall time.
std::pair<double, double> peak_memory(const mpz_class& n, const mpz_class& p, int threads) {
  const double wall = wall_seconds();
  const pid_t child = fork();
  if (child == 0) _exit(ours(n, p, threads).ok ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return {ok ? static_cast<double>(usage.ru_maxrss) / 1024 : -1, wall_seconds() - wall};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> digits = {50, 60, 70};
  std::vector<int> all_cores = {};
  int numbers = 3;
  int memory_digits = 0;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--digits") {
      digits = bench::numbers_of(argv[i + 1]);
    } else if (option == "--numbers") {
      numbers = std::stoi(argv[i + 1]);
    } else if (option == "--all-cores") {
      all_cores = bench::numbers_of(argv[i + 1]);
    } else if (option == "--memory") {
      memory_digits = std::stoi(argv[i + 1]);
    } else if (option == "--threads") {
      threads = std::stoi(argv[i + 1]);
    } else {
      std::fprintf(stderr,
                   "usage: bench_factor [--digits 50,60,70] [--numbers 3] [--all-cores 80,90] [--threads N] "
                   "[--memory 100]\n");
      return 1;
    }
  }
  const std::string gp = find_gp();
  if (gp.empty()) std::printf("PARI/GP (gp) is not installed: its column is skipped\n");
#if !SEQAUDIT_HAVE_FLINT
  std::printf("FLINT was not found when this was built: its column is skipped\n");
#endif
  const fs::path dir = fs::temp_directory_path() / ("bench-factor-" + std::to_string(getpid()));
  fs::create_directories(dir);

  std::printf("| digits | numbers | ours (median s) | PARI (median s) | ours / PARI | FLINT (median s) | ours / FLINT |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  bool all_ok = true;
  for (int d : digits) {
    std::vector<double> t_ours, t_pari, t_flint, r_pari, r_flint;
    const std::vector<Semiprime> ns = semiprimes(d, numbers);
    for (std::size_t k = 0; k < ns.size(); ++k) {
      const mpz_class& n = ns[k].n;
      const mpz_class& p = ns[k].p;
      Timed a;
      Timed b;
      Timed c;
      // The side to go first takes turns.
      for (int side = 0; side < 3; ++side) {
        switch ((side + static_cast<int>(k)) % 3) {
          case 0: a = ours(n, p, 1); break;
          case 1: if (!gp.empty()) b = pari(gp, n, p, dir); break;
          case 2:
#if SEQAUDIT_HAVE_FLINT
            c = flint(n, p);
#endif
            break;
        }
      }
      if (!a.ok) {
        std::printf("ours did not factor %s\n", n.get_str().c_str());
        all_ok = false;
        continue;
      }
      t_ours.push_back(a.seconds);
      if (b.ok) {
        t_pari.push_back(b.seconds);
        r_pari.push_back(a.seconds / b.seconds);
      }
      if (c.ok) {
        t_flint.push_back(c.seconds);
        r_flint.push_back(a.seconds / c.seconds);
      }
    }
    auto cell = [](const std::vector<double>& v, const char* format) {
      char text[32] = "—";
      if (!v.empty()) std::snprintf(text, sizeof text, format, bench::median(v));
      return std::string(text);
    };
    std::printf("| %d | %zu | %s | %s | %s | %s | %s |\n", d, t_ours.size(), cell(t_ours, "%.3f").c_str(),
                cell(t_pari, "%.3f").c_str(), cell(r_pari, "%.2f").c_str(), cell(t_flint, "%.3f").c_str(),
                cell(r_flint, "%.2f").c_str());
    std::fflush(stdout);
  }

  if (!all_cores.empty()) {
    std::printf("\n| digits | one thread (s, wall) | %d threads (s, wall) | speed-up |\n|---|---|---|---|\n", threads);
    for (int d : all_cores) {
      const Semiprime sp = semiprimes(d, 1)[0];
      const mpz_class& n = sp.n;
      const mpz_class& p = sp.p;
      const double w0 = wall_seconds();
      const Timed one = ours(n, p, 1);
      const double single = wall_seconds() - w0;
      const Timed many = ours(n, p, threads);
      all_ok = all_ok && one.ok && many.ok;
      std::printf("| %d | %.1f | %.1f | %.2f |\n", d, single, many.seconds, single / many.seconds);
      std::fflush(stdout);
    }
  }
  if (memory_digits > 0) {
    const Semiprime sp = semiprimes(memory_digits, 1)[0];
    const auto [megabytes, seconds] = peak_memory(sp.n, sp.p, threads);
    all_ok = all_ok && megabytes >= 0;
    std::printf("\n| digits | threads | peak memory (MB) | wall time (s) |\n|---|---|---|---|\n| %d | %d | %.0f | %.0f |\n",
                memory_digits, threads, megabytes, seconds);
  }
  fs::remove_all(dir);
  return all_ok ? 0 : 1;
}
