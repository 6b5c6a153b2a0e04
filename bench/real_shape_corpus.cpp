/*
 * Builds a directory of sequence files whose lengths follow a fixed distribution, and reads back
 * the list of what it made. The lengths are computed first; seqgen then runs on a handful of
 * starts, slices of its files take the lengths they can, and the ones handed back unplaced are met
 * by walking a sociable cycle. Sources and collection each have a directory named after their
 * parameters. A file `complete` is written last in each: a later call that finds it returns at
 * once, and one that doesn't removes the directory and makes it anew.
 */
#include "real_shape_corpus.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "audit_corpora.h"
#include "child_process.h"
#include "whole_files.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// Long sequences that seqgen follows for hundreds of terms at a few seconds
// of factoring per term: with --effort 3 they reached 920 to 1,561 terms
// (1464 the farthest) on this machine.
const char* const kSources[] = {"1464", "1734", "1512", "1074", "1920", "1992"};
constexpr int kSecondsPerTerm = 3;
// A source still running after this long is stopped; seqgen then writes the
// terms it has finished.
constexpr int kSecondsPerSource = 120;

constexpr int kCycleMember = 14316;

// The x at which the standard normal distribution reaches q.
double normal_quantile(double q) {
  // Bisection on the distribution function, which is erfc(-x / sqrt 2) / 2. A hundred halvings of
  // a width of 20 go past the resolution of a double, and the result stays within -10 to 10
  // whatever q is.
  double lo = -10;
  double hi = 10;
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (0.5 * std::erfc(-mid / std::sqrt(2.0)) < q ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// The sum of the divisors of n, n included, as the product of 1 + p + p^2 + ... over its prime
// powers. n shrinks as primes are divided out, so what is left above 1 at the end is a single
// prime. For 12: p = 2 gives 1 + 2 + 4 = 7 and leaves 3, then 7 * (3 + 1) = 28.
std::uint64_t divisor_sum(std::uint64_t n) {
  std::uint64_t sigma = 1;
  for (std::uint64_t p = 2; p * p <= n; ++p) {
    std::uint64_t power = 1;
    std::uint64_t sum = 1;
    while (n % p == 0) {
      n /= p;
      power *= p;
      sum += power;
    }
    sigma *= sum;
  }
  return n > 1 ? sigma * (n + 1) : sigma;
}

// seqgen on every source, four at a time, each asked for `terms` terms.
fs::path make_sources(const fs::path& data_dir, const std::string& seqgen, const fs::path& prime_table, int terms) {
  const fs::path dir = data_dir / ("real-shape-sources-" + std::to_string(terms));
  if (fs::exists(dir / "complete")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(prime_table, dir / "primetab.bin");
  std::printf("Making the sequences of %zu starts with seqgen for up to %d terms in %s\n", std::size(kSources), terms,
              dir.c_str());
  std::fflush(stdout);
  struct Job {
    pid_t pid;
    std::chrono::steady_clock::time_point deadline;
  };
  // Reversed because jobs are taken from the back, so the starts go out in the order of kSources.
  std::vector<const char*> waiting(std::rbegin(kSources), std::rend(kSources));
  std::vector<Job> running;
  while (!waiting.empty() || !running.empty()) {
    while (running.size() < 4 && !waiting.empty()) {
      const pid_t pid = spawn(seqgen,
                              {"--effort", std::to_string(kSecondsPerTerm), "--no-size-limit", waiting.back(),
                               std::to_string(terms)},
                              dir, "/dev/null");
      waiting.pop_back();
      if (pid > 0) running.push_back({pid, std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsPerSource)});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (auto it = running.begin(); it != running.end();) {
      if (waitpid(it->pid, nullptr, WNOHANG) == it->pid) {
        it = running.erase(it);
        continue;
      }
      if (std::chrono::steady_clock::now() > it->deadline) {
        kill(it->pid, SIGTERM);
        // The signal is sent once only; the job stays in the list, holding its place among the
        // four, until waitpid has reaped it.
        it->deadline = std::chrono::steady_clock::time_point::max();
      }
      ++it;
    }
  }
  spill(dir / "complete", "");
  return dir;
}

}  // namespace

std::vector<int> real_shape_lengths(long files, long median) {
  // The 90th percentile of a log-normal is median * exp(spread * z) with z about 1.28, so the
  // spread is about 0.77 / 1.28 = 0.6, whatever the median.
  const double spread = std::log(2800.0 / 1300.0) / normal_quantile(0.9);
  const long longest = std::min(files, std::max(1L, files / 300));
  std::vector<int> lengths;
  for (long k = 0; k < files - longest; ++k) {
    // The half keeps q off 0 and 1. Dividing by all the files, not by this loop's count, leaves
    // the top of the distribution to the longest ones: with 600 files q ends at 597.5 / 600 and
    // the last two lengths come from the next loop.
    const double q = (static_cast<double>(k) + 0.5) / static_cast<double>(files);
    lengths.push_back(std::max(2, static_cast<int>(std::lround(median * std::exp(spread * normal_quantile(q))))));
  }
  for (long k = 0; k < longest; ++k) {
    // Evenly spaced from 10000 to 12560 before scaling by the median. The max avoids a division by
    // zero when there is one longest file, which gets 10000.
    const double terms = 10000 + 2560 * static_cast<double>(k) / static_cast<double>(std::max(1L, longest - 1));
    lengths.push_back(std::max(2, static_cast<int>(std::lround(terms * static_cast<double>(median) / 1300))));
  }
  std::sort(lengths.begin(), lengths.end());
  return lengths;
}

std::vector<LengthEntry> read_lengths(const fs::path& collection) {
  std::vector<LengthEntry> entries;
  std::ifstream in(collection / kLengthsFile);
  LengthEntry e;
  std::string how;
  // Fields are split at white space, so a name can't hold any; a list that can't be opened gives
  // no entries.
  while (in >> e.name >> e.terms >> how) {
    e.cycle = how == "cycle";
    entries.push_back(e);
  }
  return entries;
}

fs::path make_real_shape_collection(const fs::path& data_dir, const std::string& seqgen, const fs::path& prime_table,
                                    long files, long median) {
  const fs::path dir = data_dir / ("real-shape-" + std::to_string(files) + "-" + std::to_string(median));
  if (fs::exists(dir / "complete")) return dir;
  const std::vector<int> lengths = real_shape_lengths(files, median);
  // seqgen reaches 1,561 terms at most: asking for more than the files
  // below the longest need would cost time for nothing.
  const int below_longest = lengths[static_cast<std::size_t>(std::max(0L, files - std::max(1L, files / 300) - 1))];
  const fs::path sources = make_sources(data_dir, seqgen, prime_table, std::clamp(below_longest, 2, 4096));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(prime_table, dir / "primetab.bin");
  std::printf("Making %ld sequence files of the lengths of a real collection in %s\n", files, dir.c_str());
  std::fflush(stdout);

  // The lengths dealt out over the sources in turn; what one cannot place
  // is offered to each in turn, and what none can place is the cycle's.
  const std::size_t n = std::size(kSources);
  std::vector<std::vector<int>> dealt(n);
  // The lengths ascend, so dealing them in turn gives each source short and long ones alike.
  for (std::size_t k = 0; k < lengths.size(); ++k) dealt[k % n].push_back(lengths[k]);
  std::vector<std::pair<std::string, int>> written;
  std::vector<int> left;
  for (std::size_t s = 0; s < n; ++s) {
    const fs::path source = sources / (std::string(kSources[s]) + ".alq");
    if (!fs::exists(source)) continue;
    for (int length : write_slices(source, kSources[s], dir, dealt[s], written)) left.push_back(length);
  }
  for (std::size_t s = 0; s < n && !left.empty(); ++s) {
    const fs::path source = sources / (std::string(kSources[s]) + ".alq");
    if (fs::exists(source)) left = write_slices(source, kSources[s], dir, left, written);
  }

  std::vector<std::uint64_t> cycle = {kCycleMember};
  // Each term is the sum of the proper divisors of the one before. The loop ends only on coming
  // back to kCycleMember, so that constant must belong to a cycle.
  for (std::uint64_t next = divisor_sum(kCycleMember) - kCycleMember; next != kCycleMember;
       next = divisor_sum(next) - next)
    cycle.push_back(next);
  std::ostringstream list;
  for (const auto& [name, terms] : written) list << name << ' ' << terms << " seqgen\n";
  for (std::size_t k = 0; k < left.size(); ++k) {
    const std::string member = std::to_string(cycle[k % cycle.size()]);
    // One more leading zero for each time round the cycle keeps the names distinct while their
    // value stays the member: 14316 first, then 014316.
    const std::string name = std::string(k / cycle.size(), '0') + member;
    const int terms = write_cycle_file(dir, static_cast<int>(cycle[k % cycle.size()]), left[k], name);
    list << name << ' ' << terms << " cycle\n";
  }
  spill(dir / kLengthsFile, list.str());
  spill(dir / "complete", "");
  return dir;
}

}  // namespace bench
