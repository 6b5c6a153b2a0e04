// A whole collection audited at once: seqaudit over a directory of some 2000
// sequence files made by seqgen (most a few dozen terms long, some hundreds
// long, a few damaged), over one of 900 files with the lengths of a real
// collection (a median of 1,300 terms, a tenth past 2,800, a few past
// 10,000), and over one of 16000 files whose terms have 100 to 230 digits,
// where the probable-prime tests of each term weigh more against what a file
// costs besides, one file at a time and with -j 4, -j 8 and one job per
// processor. The runs of one round are made one after the other on fresh
// copies, round after round, so that a busy stretch of the machine falls on
// every job count alike; the speed-up is the median over the rounds of the
// one-job time over the N-job time. The collection of real lengths and the
// one of large terms are also dealt out over N directories and audited by
// `seqaudit -j N` over all of them beside N runs at once, one per directory,
// the two taking turns at going first; and the files of real lengths are
// audited in groups by length, for the time per term against the length.
// Before them, one long file, of every record stored many times over,
// audited with --no-size-limit at growing lengths: time and peak memory per
// megabyte show whether both grow linearly.
//
//   bench_collection [--files=N] [--long=M] [--deep=D] [--real=F] [--real_median=T]
//                    [--rounds=R] [--audit_dir=DIR]
//
// --real and --real_median default to 900 and 1,300, and shrink with --files
// below 2000, so that a brief run makes its collection of real lengths in
// seconds.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audit_corpora.h"
#include "child_process.h"
#include "quantile.h"
#include "real_shape_corpus.h"
#include "whole_files.h"

namespace {

namespace fs = std::filesystem;

using bench::median;
using bench::slurp;
using bench::spill;

struct Ran {
  int status = -1;
  double seconds = 0;   // wall clock
  long max_rss_kb = 0;  // peak resident memory
};

struct Command {
  std::vector<std::string> args;
  fs::path dir;
  fs::path out_file;
};

// Runs the commands at once; the wall clock from the first start to the
// last end, the peak memories summed (each held it at some moment, so the
// sum bounds what they held together), and the first status that is not 0.
Ran run_together(const std::string& program, const std::vector<Command>& commands) {
  Ran r;
  const auto begin = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (const Command& c : commands) pids.push_back(bench::spawn(program, c.args, c.dir, c.out_file));
  r.status = 0;
  for (pid_t pid : pids) {
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
      r.status = -1;
      continue;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r.status == 0) r.status = code;
    r.max_rss_kb += usage.ru_maxrss;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return r;
}

Ran run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
        const fs::path& out_file) {
  return run_together(program, {{args, dir, out_file}});
}

long option(int argc, char** argv, const std::string& name, long fallback) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--" + name + "=", 0) == 0) return std::atol(a.c_str() + name.size() + 3);
  }
  return fallback;
}

std::string text_option(int argc, char** argv, const std::string& name, const std::string& fallback) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--" + name + "=", 0) == 0) return a.substr(name.size() + 3);
  }
  return fallback;
}

// The collection: seqgen from the starts 10000 on for 100 terms each (fewer
// where a sequence ends or a term cannot be factored), and `long_files`
// long ones: the sequences of 276 (300 terms), 564 (250) and 966 (200), whose
// terms grow to some 40 digits, each under many names (0276.alq is the
// sequence of 276 again). Made four at a time and kept for later runs; a
// seqgen that takes more than three seconds (Pollard rho on a hard term) is
// stopped and asked again for half as many terms. Three files are damaged:
// a record that divides nothing put first, a copy of the first record after
// it, and the first record taken out.
fs::path make_collection(long files, long long_files) {
  const fs::path dir = fs::path(BENCH_DATA_DIR) / ("collection-" + std::to_string(files) + "-" +
                                                   std::to_string(long_files));
  if (fs::exists(dir / "complete")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PRIME_TABLE, dir / "primetab.bin");
  std::printf("Making %ld sequence files with seqgen in %s\n", files, dir.c_str());
  struct Job {
    std::string start;
    int terms;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point deadline{};
  };
  std::vector<Job> waiting = {{"276", 300}, {"564", 250}, {"966", 200}};
  std::vector<Job> running;
  for (long k = files - long_files - 4; k >= 0; --k) waiting.push_back({std::to_string(10000 + k), 100});
  while (!waiting.empty() || !running.empty()) {
    while (running.size() < 4 && !waiting.empty()) {
      Job job = waiting.back();
      waiting.pop_back();
      job.pid = bench::spawn(SEQGEN, {job.start, std::to_string(job.terms)}, dir, "/dev/null");
      job.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      if (job.pid > 0) running.push_back(job);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto it = running.begin(); it != running.end();) {
      if (waitpid(it->pid, nullptr, WNOHANG) == it->pid) {
        it = running.erase(it);
      } else if (std::chrono::steady_clock::now() > it->deadline) {
        kill(it->pid, SIGKILL);
        waitpid(it->pid, nullptr, 0);
        if (it->terms >= 20) waiting.push_back({it->start, it->terms / 2});
        it = running.erase(it);
      } else {
        ++it;
      }
    }
  }

  const char* long_ones[] = {"276", "564", "966"};
  for (long k = 0; k < long_files; ++k) {
    const std::string start = long_ones[k % 3];
    const std::string name = std::string(static_cast<std::size_t>(k / 3 + 1), '0') + start + ".alq";
    fs::copy_file(dir / (start + ".alq"), dir / name);
  }

  auto edit = [&](const char* name, auto how) {
    std::string bytes = slurp(dir / name);
    if (bytes.size() < 4) return;
    how(bytes);
    spill(dir / name, bytes);
  };
  edit("10002.alq", [](std::string& b) { b.insert(0, std::string("\x01\x00\xF1\xFF", 4)); });
  edit("10020.alq", [](std::string& b) { b.insert(4, b.substr(0, 4)); });
  edit("10050.alq", [](std::string& b) { b.erase(0, 4); });
  spill(dir / "complete", "");
  return dir;
}

// `files` sequences of terms of 100 to 230 digits, two to six terms each
// (the audit of each file is as far as its last record), kept for later runs.
// Longer ones would be closer to the sequences kept in practice, but a term
// of that size that factors into small primes and one probable prime is
// rare: asking for five terms or more had not made forty files in two minutes.
fs::path make_deep_collection(long files) {
  const fs::path dir = fs::path(BENCH_DATA_DIR) / ("collection-deep-" + std::to_string(files));
  if (fs::exists(dir / "complete")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PRIME_TABLE, dir / "primetab.bin");
  std::printf("Making %ld sequence files of terms of 100 to 230 digits in %s\n", files, dir.c_str());
  bench::write_deep_sequences(dir, static_cast<int>(files), 2, 6);
  spill(dir / "complete", "");
  return dir;
}

// The outputs of the audits are read line by line and compared block by
// block, not held whole: the peak memory of every child started after this
// process held them would count them.

// Terms audited: each file's closing line "START:INDEX" counts INDEX + 1.
long terms_in(const fs::path& out) {
  std::ifstream in(out);
  long terms = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && line.find(' ') == std::string::npos)
      terms += std::atol(line.c_str() + colon + 1) + 1;
  }
  return terms;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  std::vector<char> p(1 << 16);
  std::vector<char> q(1 << 16);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    if (x.gcount() == 0) return true;
  }
}

// Runs `work` in a child process, so that the memory it takes does not count
// in the peak memory of this process, which the kernel counts in the peak of
// every child started after it; whether it returned true.
template <class Work>
bool in_child(Work work) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const bool done = work();
    std::fflush(stdout);
    _exit(done ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fs::path scratch_root(int argc, char** argv) {
  const std::string given = text_option(argc, argv, "audit_dir", "");
  if (!given.empty()) return fs::absolute(given);
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::path(BENCH_DATA_DIR);
}

long sequence_files(const fs::path& dir) {
  long count = 0;
  for (const auto& e : fs::directory_iterator(dir)) count += e.path().extension() == ".alq";
  return count;
}

// Audits fresh copies of `collection` with each job count, round after
// round, and prints the table; false when a run failed or gave other output
// than the one-job run.
bool measure(const fs::path& collection, const fs::path& root, const std::vector<unsigned>& jobs, long rounds,
             unsigned processors, const std::vector<std::string>& options = {}) {
  const long count = sequence_files(collection);
  std::map<unsigned, std::vector<double>> seconds;
  std::map<unsigned, std::vector<double>> speedup;
  std::map<unsigned, long> peak_kb;
  long terms = 0;
  for (long round = 0; round < rounds; ++round) {
    double alone = 0;
    for (unsigned j : jobs) {
      const fs::path copy = root / "copy";
      fs::remove_all(copy);
      fs::copy(collection, copy);
      std::vector<std::string> args = options;
      args.insert(args.end(), {"-j", std::to_string(j)});
      const fs::path out = j == 1 ? root / "reference.txt" : root / "out.txt";
      const Ran r = run(SEQAUDIT, args, copy, out);
      const bool same = j == 1 || same_bytes(out, root / "reference.txt");
      if (r.status != 0 || !same) {
        std::printf("seqaudit -j %u: status %d, output %s the one-job run's\n", j, r.status,
                    same ? "equal to" : "not equal to");
        return false;
      }
      if (j == 1) {
        terms = terms_in(out);
        alone = r.seconds;
      }
      seconds[j].push_back(r.seconds);
      speedup[j].push_back(alone / r.seconds);
      peak_kb[j] = std::max(peak_kb[j], r.max_rss_kb);
    }
  }
  std::printf("\n%ld sequence files, %ld terms audited, %ld rounds, %u processors\n\n", count, terms, rounds,
              processors);
  std::printf("| jobs | seconds | files/s | terms/s | speed-up | 0.75 x jobs | peak memory (MB) |\n"
              "|---:|---:|---:|---:|---:|---:|---:|\n");
  for (unsigned j : jobs) {
    const double s = median(seconds[j]);
    std::printf("| %u | %.3f | %.0f | %.0f | %.2f | %.2f | %.1f |\n", j, s, static_cast<double>(count) / s,
                static_cast<double>(terms) / s, median(speedup[j]), 0.75 * j, peak_kb[j] / 1024.0);
  }
  return true;
}

// The sequence files of `collection` dealt out in turn over `n` directories
// under `to` (01, 02, ...), each with the prime table: the collection as one
// kept in several directories, each of about the same work. In the order the
// directory lists them, which holds no names in memory.
std::vector<std::string> deal_out(const fs::path& collection, const fs::path& to, unsigned n) {
  std::vector<std::string> names;
  for (unsigned k = 0; k < n; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "%02u", k + 1);
    names.emplace_back(name);
    fs::create_directories(to / name);
    fs::copy_file(PRIME_TABLE, to / name / "primetab.bin");
  }
  std::size_t dealt = 0;
  for (const auto& e : fs::directory_iterator(collection))
    if (e.path().extension() == ".alq") fs::copy_file(e.path(), to / names[dealt++ % n] / e.path().filename());
  return names;
}

// The collection dealt out over N directories, audited by one run of
// `seqaudit -j N` over all of them and by N runs of `seqaudit` at once, one
// in each directory; the two take turns at going first, on fresh copies.
// The ratio is the median of the per-round ratios of the one run's time over
// the N runs' time. False when a run failed or the one run printed other
// than the N runs did, one after the other, each after its directory's name.
bool measure_split(const fs::path& collection, const fs::path& root, const std::vector<unsigned>& ns, long rounds,
                   const std::vector<std::string>& options = {}) {
  std::printf("\n| directories and jobs | -j N over them (s) | N runs at once (s) | ratio | quartiles |"
              " peak memory, -j N (MB) | peak memory, N runs summed (MB) |\n"
              "|---:|---:|---:|---:|---:|---:|---:|\n");
  for (unsigned n : ns) {
    const fs::path dealt = root / "dealt";
    fs::remove_all(dealt);
    const std::vector<std::string> dirs = deal_out(collection, dealt, n);
    std::vector<double> together_s;
    std::vector<double> apart_s;
    std::vector<double> ratio;
    long together_kb = 0;
    long apart_kb = 0;
    for (long round = 0; round < rounds; ++round) {
      Ran together;
      Ran apart;
      for (int side = 0; side < 2; ++side) {
        const bool one_run = (side == 0) == (round % 2 == 0);
        const fs::path copy = root / "dealt-copy";
        fs::remove_all(copy);
        fs::copy(dealt, copy, fs::copy_options::recursive);
        if (one_run) {
          std::vector<std::string> args = options;
          args.insert(args.end(), {"-j", std::to_string(n)});
          args.insert(args.end(), dirs.begin(), dirs.end());
          together = run(SEQAUDIT, args, copy, root / "out.txt");
        } else {
          std::vector<Command> commands;
          for (const std::string& d : dirs) commands.push_back({options, copy / d, root / ("out-" + d + ".txt")});
          apart = run_together(SEQAUDIT, commands);
          // One run over several directories puts a line with each one's
          // name before its lines, and a blank line between two.
          std::ofstream joined(root / "apart.txt", std::ios::binary | std::ios::trunc);
          for (std::size_t k = 0; k < dirs.size(); ++k) {
            if (dirs.size() > 1) joined << (k == 0 ? "" : "\n") << dirs[k] << ":\n";
            std::ifstream part(root / ("out-" + dirs[k] + ".txt"), std::ios::binary);
            if (part.peek() != std::ifstream::traits_type::eof()) joined << part.rdbuf();
          }
        }
      }
      const bool same = same_bytes(root / "out.txt", root / "apart.txt");
      if (together.status != 0 || apart.status != 0 || !same) {
        std::printf("%u directories: status %d and %d, outputs %s\n", n, together.status, apart.status,
                    same ? "equal" : "not equal");
        return false;
      }
      together_s.push_back(together.seconds);
      apart_s.push_back(apart.seconds);
      ratio.push_back(together.seconds / apart.seconds);
      together_kb = std::max(together_kb, together.max_rss_kb);
      apart_kb = std::max(apart_kb, apart.max_rss_kb);
    }
    std::printf("| %u | %.3f | %.3f | %.2f | %.2f to %.2f | %.1f | %.1f |\n", n, median(together_s), median(apart_s),
                median(ratio), bench::quantile(ratio, 0.25), bench::quantile(ratio, 0.75), together_kb / 1024.0,
                apart_kb / 1024.0);
  }
  return true;
}

// The files of the collection grouped by length and by how they were made,
// each group audited alone with one job: the time per term and per file
// against the length.
bool measure_by_length(const fs::path& collection, const fs::path& root, long rounds, long median_terms,
                       const std::vector<std::string>& options) {
  const std::vector<bench::LengthEntry> entries = bench::read_lengths(collection);
  const std::vector<long> bounds = {0, median_terms / 2, median_terms, 2 * median_terms, 4 * median_terms,
                                    7 * median_terms};
  std::printf("\n| terms per file | made from | files | terms audited | seconds | us per term | us per file |\n"
              "|---|---|---:|---:|---:|---:|---:|\n");
  for (std::size_t b = 0; b < bounds.size(); ++b) {
    const long lo = bounds[b];
    const long hi = b + 1 < bounds.size() ? bounds[b + 1] : -1;
    for (const bool cycle : {false, true}) {
      const fs::path group = root / "group";
      fs::remove_all(group);
      fs::create_directories(group);
      fs::copy_file(PRIME_TABLE, group / "primetab.bin");
      long files = 0;
      for (const bench::LengthEntry& e : entries) {
        if (e.cycle != cycle || e.terms < lo || (hi >= 0 && e.terms >= hi)) continue;
        fs::copy_file(collection / (e.name + ".alq"), group / (e.name + ".alq"));
        ++files;
      }
      if (files == 0) continue;
      std::vector<double> times;
      long terms = 0;
      for (long round = 0; round < rounds; ++round) {
        const Ran r = run(SEQAUDIT, options, group, root / "out.txt");
        if (r.status != 0) {
          std::printf("seqaudit on the files of %ld terms or more: status %d\n", lo, r.status);
          return false;
        }
        terms = terms_in(root / "out.txt");
        times.push_back(r.seconds);
        // The run leaves its run log; the files stay as they were.
        fs::remove(group / "deb.txt");
      }
      const double s = median(times);
      const std::string range =
          hi >= 0 ? std::to_string(lo) + " to " + std::to_string(hi - 1) : std::to_string(lo) + " or more";
      std::printf("| %s | %s | %ld | %ld | %.3f | %.2f | %.0f |\n", range.c_str(), cycle ? "the cycle" : "seqgen",
                  files, terms, s, 1e6 * s / static_cast<double>(terms), 1e6 * s / static_cast<double>(files));
    }
  }
  return true;
}

// One long file: the longest of `source`, each record stored many times
// over, audited as a dry run so that only the walk and its console lines are
// timed. Measured in a child process of its own, before the collections:
// the peak memory the kernel reports for a child counts what its parent held
// when it started the child, and the files of the long one are held whole
// while they are made.
bool measure_long_file(const fs::path& source, const fs::path& root, long rounds) {
  fs::path longest;
  for (const auto& e : fs::directory_iterator(source))
    if (e.path().extension() == ".alq" && (longest.empty() || e.file_size() > fs::file_size(longest)))
      longest = e.path();
  const std::string record_bytes = slurp(longest);
  std::printf("\nOne long file (the records of %s, each stored many times over), --no-size-limit -n:\n\n",
              longest.filename().c_str());
  std::printf("| bytes | seconds | ms per MB | peak memory (MB) | memory per MB of file |\n|---:|---:|---:|---:|---:|\n");
  for (long copies : {64L, 256L, 1024L, 4096L}) {
    // Records are one header word and its limbs: each is repeated in place.
    std::string bytes;
    for (std::size_t at = 0; at + 1 < record_bytes.size();) {
      const unsigned header = static_cast<unsigned char>(record_bytes[at]) |
                              static_cast<unsigned>(static_cast<unsigned char>(record_bytes[at + 1])) << 8;
      const std::size_t length = 2 * (1 + (header & 0xF));
      if ((header & 0xF) == 0) break;  // the collection has no extended records
      for (long c = 0; c < copies; ++c) bytes += record_bytes.substr(at, length);
      at += length;
    }
    const fs::path copy = root / "long";
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy_file(PRIME_TABLE, copy / "primetab.bin");
    spill(copy / longest.filename(), bytes);
    std::vector<double> times;
    long rss = 0;
    for (long round = 0; round < rounds; ++round) {
      const Ran r = run(SEQAUDIT, {"--no-size-limit", "-n"}, copy, "/dev/null");
      if (r.status != 2) {
        std::printf("seqaudit on %zu bytes: status %d\n", bytes.size(), r.status);
        return false;
      }
      times.push_back(r.seconds);
      rss = std::max(rss, r.max_rss_kb);
    }
    const double mb = static_cast<double>(bytes.size()) / (1 << 20);
    const double s = median(times);
    std::printf("| %zu | %.3f | %.1f | %.1f | %.1f |\n", bytes.size(), s, 1000 * s / mb, rss / 1024.0,
                rss / 1024.0 / mb);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const long files = option(argc, argv, "files", 2000);
  const long long_files = option(argc, argv, "long", 200);
  const long deep_files = option(argc, argv, "deep", 16000);
  const long rounds = option(argc, argv, "rounds", 5);
  // A brief run with fewer files makes the collection of real lengths
  // smaller and shorter alike, so that seqgen takes seconds for it.
  const long shrink = std::min(files, 2000L);
  const long real_files = option(argc, argv, "real", 900 * shrink / 2000);
  const long real_median = option(argc, argv, "real_median", 1300 * shrink / 2000);
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const fs::path source = make_collection(files, long_files);

  const fs::path root = scratch_root(argc, argv) / ("seqaudit-collection-" + std::to_string(getpid()));
  fs::create_directories(root);
  if (!in_child([&] { return measure_long_file(source, root, rounds); })) return 1;

  // What the kernel reports for a child includes what this process holds.
  const Ran floor = run(SEQAUDIT, {"--version"}, root, root / "out.txt");
  std::printf("\nPeak memory of `seqaudit --version` started as the audits are: %.1f MB\n", floor.max_rss_kb / 1024.0);

  std::vector<unsigned> jobs = {1, 4, 8};
  if (processors != 1 && processors != 4 && processors != 8) jobs.push_back(processors);
  const std::vector<unsigned> split(jobs.begin() + 1, jobs.end());

  // Long files are longer than 64000 bytes can hold.
  const std::vector<std::string> unlimited = {"--no-size-limit"};
  const auto make_real = [&] {
    return bench::make_real_shape_collection(BENCH_DATA_DIR, SEQGEN, PRIME_TABLE, real_files, real_median);
  };
  if (!in_child([&] { return !make_real().empty(); })) return 1;
  const fs::path real = make_real();
  long made_by[2][2] = {};  // files and terms, from seqgen and of the cycle
  for (const bench::LengthEntry& e : bench::read_lengths(real)) {
    ++made_by[e.cycle][0];
    made_by[e.cycle][1] += e.terms;
  }
  std::printf("\nThe collection of real lengths: %ld files of %ld terms from seqgen, %ld of %ld terms of the cycle\n",
              made_by[0][0], made_by[0][1], made_by[1][0], made_by[1][1]);
  if (!measure(real, root, jobs, rounds, processors, unlimited)) return 1;
  if (!measure_split(real, root, split, rounds, unlimited)) return 1;
  if (!measure_by_length(real, root, rounds, real_median, unlimited)) return 1;

  if (!in_child([&] { return !make_deep_collection(deep_files).empty(); })) return 1;
  const fs::path deep = make_deep_collection(deep_files);
  // The long files alone: there the work of each file outweighs what the
  // committing thread does for it (a run-log line, the console lines).
  const fs::path heavy = root / "long-files";
  fs::create_directories(heavy);
  fs::copy_file(source / "primetab.bin", heavy / "primetab.bin");
  for (const auto& e : fs::directory_iterator(source)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '0' || name == "276.alq" || name == "564.alq" || name == "966.alq")
      fs::copy_file(e.path(), heavy / name);
  }
  for (const fs::path& collection : {source, heavy, deep}) {
    if (!measure(collection, root, jobs, rounds, processors)) return 1;
  }
  std::printf("\nThe files of large terms dealt out over directories:\n");
  if (!measure_split(deep, root, split, rounds)) return 1;

  fs::remove_all(root);
  return 0;
}
