// The elliptic-curve method beside GMP-ECM's `ecm` program (Debian's gmp-ecm),
// run as a child with the same bounds, the two sides taking turns.
//
// Per curve: on a product of two primes of 30 digits, for each stage-1 bound,
// stage 1 and stage 2 of our curve (stage 1 alone, then the whole curve; the
// difference is stage 2) beside ecm's own times of its steps (-v): once on
// the same curve, Suyama's of the same sigma (-sigma 0:s), with our b2, and
// once with its defaults (its own curves and B2).
//
// Per factor: products of a prime of 25 (or 30) digits and one of 40, each
// factored by curves of the level's bound until the small prime comes out:
// ours by the curves of factor_completely's level (its b2 and its sigmas),
// ecm with its defaults (its usual curves and B2, -one). The processor time
// and the curves of each side per factor, their medians, and the expected
// time: our time of one curve times the level's expected curves.
//
//   bench_ecm_curves [--rounds=5] [--b1=50000,250000,1000000] [--factors=6] [--digits=25,30]
//                    [--no-curves] [--no-factors]
#include <gmp.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "arith.h"
#include "child_process.h"
#include "library/ecm_levels.h"
#include "quantile.h"
#include "take_option.h"

namespace {

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A prime of `digits` digits, the k-th of a fixed set.
std::string prime(int digits, int k) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, static_cast<unsigned long>(7919 * digits + k));
  mpz_t low, p;
  mpz_inits(low, p, nullptr);
  mpz_ui_pow_ui(low, 10, static_cast<unsigned long>(digits - 1));
  mpz_urandomm(p, state, low);
  mpz_mul_ui(p, p, 9);
  mpz_add(p, p, low);
  mpz_nextprime(p, p);
  char* text = mpz_get_str(nullptr, 10, p);
  std::string s = text;
  free(text);
  mpz_clears(low, p, nullptr);
  gmp_randclear(state);
  return s;
}

std::string product(const std::string& a, const std::string& b) {
  mpz_t x, y;
  mpz_init_set_str(x, a.c_str(), 10);
  mpz_init_set_str(y, b.c_str(), 10);
  mpz_mul(x, x, y);
  char* text = mpz_get_str(nullptr, 10, x);
  std::string s = text;
  free(text);
  mpz_clears(x, y, nullptr);
  return s;
}

std::string on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// One run of ecm on the number `n`; what it said of its steps.
struct EcmRun {
  bool ran = false;
  double seconds = 0;  // processor time of the whole run
  int curves = 0;
  double step1_ms = 0;  // sums over the curves
  double step2_ms = 0;
  long b2 = 0;
  std::string factor;  // the factor it found, if any
};

class Ecm {
 public:
  explicit Ecm(std::string program) : program_(std::move(program)) {
    char pattern[] = "/tmp/bench_ecm_curves.XXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = made != nullptr ? made : "/tmp";
  }
  ~Ecm() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // args: the options, then the bounds.
  EcmRun run(const std::string& n, std::vector<std::string> args) const {
    const auto input = dir_ / "n.txt";
    std::ofstream(input) << n << "\n";
    args.insert(args.begin(), {"-inp", input.string()});
    const auto out = dir_ / "out.txt";
    EcmRun r;
    bench::Usage used;
    const int status = bench::run(program_, args, dir_, out, &used);
    if (status < 0) return r;
    r.ran = true;
    r.seconds = used.user + used.sys;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      long ms = 0;
      char kind = 0;
      if (std::sscanf(line.c_str(), "Step %c took %ldms", &kind, &ms) == 2) {
        if (kind == '1') {
          ++r.curves;
          r.step1_ms += static_cast<double>(ms);
        } else {
          r.step2_ms += static_cast<double>(ms);
        }
      }
      const auto at = line.find("B2=");
      if (at != std::string::npos) r.b2 = std::atol(line.c_str() + at + 3);
      const auto found = line.find("Found prime factor of");
      if (found != std::string::npos) r.factor = line.substr(line.rfind(' ') + 1);
    }
    return r;
  }

 private:
  std::string program_;
  std::filesystem::path dir_;
};

// The two sides of a round, the one to go first taking turns.
template <class A, class B>
void in_turns(int round, A& a, B& b) {
  if (round % 2 == 0) {
    a();
    b();
  } else {
    b();
    a();
  }
}

void to_number(const std::string& text, arith::word* n) { arith::string_to_number(text.c_str(), 10, n); }

void per_curve(const Ecm* ecm, int rounds, const std::vector<int>& bounds) {
  const std::string n = product(prime(30, 1), prime(30, 2));
  arith::big nn;
  to_number(n, nn);
  std::printf("\n### Per curve, a product of two primes of 30 digits (%zu digits)\n\n", n.size());
  std::printf("| b1 | b2 | our stage 1 (ms) | our stage 2 (ms) | ecm step 1, same curve (ms) | ecm step 2, "
              "our b2 (ms) | ecm step 1, its defaults (ms) | ecm step 2, its defaults (ms) | ecm's B2 | stage 1 "
              "ours/ecm, same curve | stage 2 ours/ecm, our b2 | curve ours/ecm, its defaults |\n"
              "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const long b1 : bounds) {
    const long b2 = arith::detail::kStage2Reach * b1;
    std::vector<double> s1, s2, e1, e2, d1, d2, r1, r2, rc;
    long ecm_b2 = 0;
    // The first curve plans stage 2 for the bounds, kept for the rest.
    arith::big f;
    arith::ecm_curve(nn, 999, b1, b2, f);
    for (int round = 0; round < rounds; ++round) {
      const std::uint64_t sigma = 1000 + static_cast<std::uint64_t>(round);
      double t1 = 0;
      double t2 = 0;
      auto ours = [&] {
        double t = thread_seconds();
        arith::ecm_curve(nn, sigma, b1, b1, f);
        t1 = thread_seconds() - t;
        t = thread_seconds();
        arith::ecm_curve(nn, sigma, b1, b2, f);
        t2 = thread_seconds() - t - t1;
      };
      EcmRun d, o;
      auto theirs = [&] {
        if (ecm == nullptr) return;
        const std::string s = "0:" + std::to_string(sigma);
        d = ecm->run(n, {"-v", std::to_string(b1)});
        o = ecm->run(n, {"-v", "-sigma", s, std::to_string(b1), std::to_string(b2)});
      };
      in_turns(round, ours, theirs);
      s1.push_back(1000 * t1);
      s2.push_back(1000 * t2);
      if (ecm != nullptr && d.ran && o.ran) {
        ecm_b2 = d.b2;
        e1.push_back(o.step1_ms);
        e2.push_back(o.step2_ms);
        d1.push_back(d.step1_ms);
        d2.push_back(d.step2_ms);
        r1.push_back(1000 * t1 / o.step1_ms);
        r2.push_back(1000 * t2 / o.step2_ms);
        rc.push_back(1000 * (t1 + t2) / (d.step1_ms + d.step2_ms));
      }
    }
    if (e1.empty()) {
      std::printf("| %ld | %ld | %.1f | %.1f | - | - | - | - | - | - | - | - |\n", b1, b2, bench::median(s1),
                  bench::median(s2));
      continue;
    }
    std::printf("| %ld | %ld | %.1f | %.1f | %.0f | %.0f | %.0f | %.0f | %ld | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | "
                "%.2f (%.2f-%.2f) |\n",
                b1, b2, bench::median(s1), bench::median(s2), bench::median(e1), bench::median(e2),
                bench::median(d1), bench::median(d2), ecm_b2, bench::median(r1), bench::quantile(r1, 0.25),
                bench::quantile(r1, 0.75), bench::median(r2), bench::quantile(r2, 0.25), bench::quantile(r2, 0.75),
                bench::median(rc), bench::quantile(rc, 0.25), bench::quantile(rc, 0.75));
    std::fflush(stdout);
  }
}

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

void per_factor(const Ecm* ecm, int digits, int factors) {
  const arith::detail::EcmLevel* level = nullptr;
  for (const auto& l : arith::detail::kEcmLevels) {
    if (l.digits == digits) level = &l;
  }
  if (level == nullptr) {
    std::printf("\nNo level for %d digits.\n", digits);
    return;
  }
  std::printf("\n### Per factor of %d digits (times a prime of 40), b1 = %ld, %d products\n\n", digits, level->b1,
              factors);
  std::vector<double> ours_s, ours_c, ecm_s, ecm_c, ratio;
  double ours_total = 0;
  double ecm_total = 0;
  long ours_curves = 0;
  long ecm_curves = 0;
  for (int k = 0; k < factors; ++k) {
    const std::string p = prime(digits, 100 + k);
    const std::string n = product(p, prime(40, 200 + k));
    arith::big nn;
    to_number(n, nn);
    double seconds = 0;
    int curves = 0;
    auto ours = [&] {
      std::uint64_t state = static_cast<std::uint64_t>(k);
      arith::big f;
      const double t = thread_seconds();
      for (;;) {
        ++curves;
        const std::uint64_t sigma = 6 + splitmix(state) % (std::uint64_t{1} << 31);
        if (arith::ecm_curve(nn, sigma, level->b1, level->b2, f) == 1 &&
            std::string(arith::number_to_string(f, 10)) == p) {
          break;
        }
      }
      seconds = thread_seconds() - t;
    };
    EcmRun e;
    auto theirs = [&] {
      if (ecm != nullptr) e = ecm->run(n, {"-one", "-c", "1000000", std::to_string(level->b1)});
    };
    in_turns(k, ours, theirs);
    ours_s.push_back(seconds);
    ours_c.push_back(curves);
    ours_total += seconds;
    ours_curves += curves;
    if (ecm != nullptr && e.ran && e.factor == p) {
      ecm_s.push_back(e.seconds);
      ecm_c.push_back(e.curves);
      ecm_total += e.seconds;
      ecm_curves += e.curves;
      ratio.push_back(seconds / e.seconds);
    }
    char theirs_text[64] = "not run";
    if (ecm != nullptr) {
      if (e.factor == p) {
        std::snprintf(theirs_text, sizeof theirs_text, "%.1f s, %d curves", e.seconds, e.curves);
      } else {
        std::snprintf(theirs_text, sizeof theirs_text, "did not find it");
      }
    }
    std::printf("- product %d: ours %.1f s, %d curves; ecm %s\n", k + 1, seconds, curves, theirs_text);
    std::fflush(stdout);
  }
  const double per_curve = ours_total / static_cast<double>(ours_curves);
  std::printf("\n| side | median time (s) | time per factor, all (s) | median curves | curves per factor, all | "
              "expected curves | expected time (s) |\n|---|---:|---:|---:|---:|---:|---:|\n");
  std::printf("| ours | %.1f | %.1f | %.0f | %.0f | %d | %.1f |\n", bench::median(ours_s),
              ours_total / static_cast<double>(factors), bench::median(ours_c),
              static_cast<double>(ours_curves) / static_cast<double>(factors), level->curves,
              per_curve * level->curves);
  if (!ecm_s.empty()) {
    std::printf("| ecm | %.1f | %.1f | %.0f | %.0f | | |\n", bench::median(ecm_s),
                ecm_total / static_cast<double>(ecm_s.size()), bench::median(ecm_c),
                static_cast<double>(ecm_curves) / static_cast<double>(ecm_s.size()));
    std::printf("\nPer product, our time / ecm's: median %.2f (quartiles %.2f-%.2f); all products together %.2f.\n",
                bench::median(ratio), bench::quantile(ratio, 0.25), bench::quantile(ratio, 0.75),
                ours_total / ecm_total);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = std::stoi(bench::take_option(argc, argv, "--rounds=", "5"));
  const int factors = std::stoi(bench::take_option(argc, argv, "--factors=", "6"));
  const std::vector<int> digits = bench::numbers_of(bench::take_option(argc, argv, "--digits=", "25,30"));
  const std::vector<int> bounds = bench::numbers_of(bench::take_option(argc, argv, "--b1=", "50000,250000,1000000"));
  const bool no_factors = bench::take_option(argc, argv, "--no-factors", "no") != "no";
  const bool no_curves = bench::take_option(argc, argv, "--no-curves", "no") != "no";
  if (argc > 1) {
    std::fprintf(stderr, "bench_ecm_curves: unknown argument %s\n", argv[1]);
    return 1;
  }
  const std::string program = on_path("ecm");
  std::optional<Ecm> ecm;
  if (program.empty()) {
    std::printf("GMP-ECM's ecm is not installed (Debian: apt-get install gmp-ecm): its side is skipped.\n");
  } else {
    ecm.emplace(program);
  }
  const Ecm* peer = ecm ? &*ecm : nullptr;
  if (!no_curves) per_curve(peer, rounds, bounds);
  if (!no_factors) {
    for (const int d : digits) per_factor(peer, d, factors);
  }
  return 0;
}
