// What seqgen's effort limit buys: for terms with a composite part of D
// digits made of two primes of D/2 digits each (the hardest numbers of that
// size for every method seqgen uses), how many seqgen factors within
// --effort SECONDS, and how long it takes. Each round is a start number whose
// term 1 is such a product (term 0 is 2p with p prime, so term 1 is p + 3),
// run as a user runs seqgen, wall clock from start to end.
//
//   bench_seqgen_effort [--digits 30,40,50,60] [--rounds 5] [--effort 60]
#include <gmpxx.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "random_prime.h"
#include "take_option.h"

namespace fs = std::filesystem;

namespace {

// A start number whose term 1 is m * a * b, m even and small.
std::string start_for(const mpz_class& a, const mpz_class& b) {
  for (mpz_class m = 2;; m += 2) {
    const mpz_class q = m * a * b - 3;
    if (mpz_probab_prime_p(q.get_mpz_t(), 30) != 0) return mpz_class(2 * q).get_str();
  }
}

struct Run {
  bool factored;
  double seconds;
};

Run run_seqgen(const fs::path& dir, const std::string& start, int effort) {
  fs::remove(dir / (start + ".alq"));
  const std::string program = SEQGEN;
  const std::string effort_text = std::to_string(effort);
  const std::string out = (dir / "seqgen.out").string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--effort"),
                             const_cast<char*>(effort_text.c_str()), const_cast<char*>(start.c_str()),
                             const_cast<char*>("2"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const auto begun = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  fs::current_path(before);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(out);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {said.find(": 2 terms,") != std::string::npos, seconds};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> digits = {30, 40, 50, 60};
  int rounds = 5;
  int effort = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--digits") {
      digits = bench::numbers_of(argv[i + 1]);
    } else if (option == "--rounds") {
      rounds = std::stoi(argv[i + 1]);
    } else if (option == "--effort") {
      effort = std::stoi(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: bench_seqgen_effort [--digits 30,40,50,60] [--rounds 5] [--effort 60]\n");
      return 1;
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("seqgen-effort-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(PRIME_TABLE, dir / "primetab.bin");

  gmp_randclass random(gmp_randinit_default);
  random.seed(20261231);
  std::printf("| composite part | factored within %d s | median time | longest |\n", effort);
  std::printf("|---|---|---|---|\n");
  for (int d : digits) {
    std::vector<double> times;
    double longest = 0;
    for (int r = 0; r < rounds; ++r) {
      const mpz_class a = bench::random_prime(random, d / 2);
      const mpz_class b = bench::random_prime(random, d - d / 2);
      const Run run = run_seqgen(dir, start_for(a, b), effort);
      longest = std::max(longest, run.seconds);
      if (run.factored) times.push_back(run.seconds);
    }
    std::printf("| %d digits (%d x %d) | %zu of %d |", d, d / 2, d - d / 2, times.size(), rounds);
    if (times.empty()) {
      std::printf(" - |");
    } else {
      std::printf(" %.2f s |", median(times));
    }
    std::printf(" %.2f s |\n", longest);
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  return 0;
}
