// The merge search of seqdump --summary on a table of the size that keepers
// hold (9000 sequences of 1300 terms by default), beside the reading that it
// follows: the walk that seqdump makes of every file, here over the sample
// sequences, in the same process. The table's terms are made up: start
// numbers 1000 on, then random limbs, from 3 limbs (14 digits) at term 1 to
// 27 (130 digits) at the last; every tenth sequence takes over the terms of
// the one nine before it from its term 650 on. The search looks at values
// only. Each round times the search (every
// add and the merges at the end; making up the terms is outside the clock)
// and the dumps of the samples, in alternating order, in processor time of
// this thread. The figures are the medians over the rounds of the cost per
// term of each and of their per-round ratio.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "arith.h"
#include "audit/sequence_image.h"
#include "child_process.h"
#include "binding/library_environment.h"
#include "quantile.h"
#include "text/dump.h"
#include "text/merges.h"

namespace {

namespace fs = std::filesystem;

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Options {
  int rounds = 5;
  int sequences = 9000;
  int terms = 1300;
};

Options options_from(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const std::string& flag, int& into) {
      if (arg.rfind(flag, 0) != 0) return false;
      into = std::max(1, std::atoi(arg.c_str() + flag.size()));
      return true;
    };
    if (!value("--rounds=", o.rounds) && !value("--sequences=", o.sequences) && !value("--terms=", o.terms)) {
      std::fprintf(stderr, "Usage: bench_merges [--rounds=N] [--sequences=N] [--terms=N]\n");
      std::exit(1);
    }
  }
  return o;
}

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// Term k of made-up sequence s: the same value every time it is asked for.
void made_up_term(int s, int k, int terms, text::Number& n) {
  if (k == 0) {
    arith::int_to_number(static_cast<arith::word>(1000 + s), n.get());
    return;
  }
  std::uint64_t state = (static_cast<std::uint64_t>(s) << 32) ^ static_cast<std::uint64_t>(k);
  const int limbs = 3 + 24 * k / terms;
  n.w[0] = static_cast<arith::word>(2 * limbs);
  for (int i = 1; i <= limbs; ++i) n.w[i] = static_cast<arith::word>(splitmix(state));
  if (n.w[limbs] == 0) n.w[limbs] = 1;
}

void made_up_sequence(int s, int terms, std::vector<text::TermLine>& lines) {
  const int merge_from = 650;
  const bool merges = s % 10 == 9 && terms > merge_from;
  for (int k = 0; k < terms; ++k) {
    lines[static_cast<std::size_t>(k)].index = k;
    if (merges && k >= merge_from) {
      made_up_term(s - 9, k - 50, terms, lines[static_cast<std::size_t>(k)].term);
    } else {
      made_up_term(s, k, terms, lines[static_cast<std::size_t>(k)].term);
    }
  }
}

struct SearchRun {
  double seconds = 0;
  std::size_t merged = 0;
};

SearchRun run_search(const Options& o) {
  SearchRun run;
  std::vector<text::TermLine> lines(static_cast<std::size_t>(o.terms));
  text::MergeSearch search;
  for (int s = 0; s < o.sequences; ++s) {
    made_up_sequence(s, o.terms, lines);
    arith::big start;
    arith::UMOV(lines[0].term.get(), start);
    const double t0 = thread_seconds();
    search.add(start, lines);
    run.seconds += thread_seconds() - t0;
  }
  const double t0 = thread_seconds();
  const std::vector<std::optional<text::Merge>> merges = search.merges();
  run.seconds += thread_seconds() - t0;
  for (const auto& m : merges) run.merged += m ? 1 : 0;
  return run;
}

long peak_rss_mib() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = options_from(argc, argv);
  const fs::path root = fs::is_directory("/dev/shm") && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : BENCH_DATA_DIR;
  const fs::path scratch = root / ("merge-bench-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "texts");
  std::vector<std::string> load = {"-C", scratch.string()};
  for (const auto& e : fs::directory_iterator(SAMPLES_DIR)) {
    if (e.path().extension() != ".elf") continue;
    fs::copy_file(e.path(), scratch / "texts" / e.path().filename());
    load.push_back((scratch / "texts" / e.path().filename()).string());
  }
  if (bench::run(SEQLOAD, load, scratch, "/dev/null", nullptr, "/dev/null") != 0) {
    std::fprintf(stderr, "seqload failed in %s\n", scratch.c_str());
    return 1;
  }
  fs::copy_file(PRIME_TABLE, scratch / "primetab.bin");
  fs::current_path(scratch);
  arith::set_environment(binding::library_environment());
  arith::read_primetable();

  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(scratch))
    if (e.path().extension() == ".alq") files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  // Enough passes over the samples that a round's dumps take a second or so.
  auto dump_all = [&](std::size_t& lines) {
    for (const std::string& f : files) {
      audit::SequenceImage image;
      image.load(f);
      arith::big start;
      arith::string_to_number(f.substr(0, f.size() - 4).c_str(), 10, start);
      lines += text::dump_sequence(image, start, f).lines.size();
    }
  };
  std::size_t sample_lines = 0;
  double t0 = thread_seconds();
  dump_all(sample_lines);
  const int passes = std::max(1, static_cast<int>(1.0 / std::max(thread_seconds() - t0, 1e-6)));

  const double terms = static_cast<double>(o.sequences) * o.terms;
  std::vector<double> search_us, dump_us, ratio;
  std::size_t merged = 0;
  for (int r = 0; r < o.rounds; ++r) {
    SearchRun search;
    double dump_seconds = 0;
    std::size_t lines = 0;
    auto dumps = [&] {
      const double start = thread_seconds();
      for (int p = 0; p < passes; ++p) dump_all(lines);
      dump_seconds = thread_seconds() - start;
    };
    if (r % 2 == 0) {
      search = run_search(o);
      dumps();
    } else {
      dumps();
      search = run_search(o);
    }
    merged = search.merged;
    search_us.push_back(1e6 * search.seconds / terms);
    dump_us.push_back(1e6 * dump_seconds / static_cast<double>(lines));
    ratio.push_back(search_us.back() / dump_us.back());
  }
  fs::current_path("/");
  fs::remove_all(scratch);

  std::printf("%d sequences of %d terms (%zu merged into another); %zu sample files, %zu lines, %d passes a round; "
              "%d rounds, processor time\n\n",
              o.sequences, o.terms, merged, files.size(), sample_lines, passes, o.rounds);
  std::printf("| work | median us per term | median ratio to the dump |\n|---|---:|---:|\n");
  std::printf("| merge search over the table | %.3f | %.3f |\n", bench::median(search_us), bench::median(ratio));
  std::printf("| seqdump's walk of the samples | %.3f | 1 |\n", bench::median(dump_us));
  std::printf("\npeak resident memory: %ld MiB\n", peak_rss_mib());
  return 0;
}
