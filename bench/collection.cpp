// A whole collection audited at once: seqaudit over a directory of some 2000
// sequence files made by seqgen (most a few dozen terms long, some hundreds
// long, a few damaged), and over one of 16000 files whose terms have 100 to
// 230 digits, where the probable-prime tests of each term weigh more against
// what a file costs besides, one file at a time and with -j 4, -j 8 and one job per
// processor. The runs of one round are made one after the other on fresh
// copies, round after round, so that a busy stretch of the machine falls on
// every job count alike; the speed-up is the median over the rounds of the
// one-job time over the N-job time. Before them, one long file, of every record
// stored many times over, audited with --no-size-limit at growing lengths:
// time and peak memory per megabyte show whether both grow linearly.
//
//   bench_collection [--files=N] [--long=M] [--deep=D] [--rounds=R] [--audit_dir=DIR]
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
#include "quantile.h"
#include "whole_files.h"

extern char** environ;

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

pid_t spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
            const fs::path& out_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

Ran run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
        const fs::path& out_file) {
  Ran r;
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = spawn(program, args, dir, out_file);
  if (pid < 0) return r;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.max_rss_kb = usage.ru_maxrss;
  return r;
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
      job.pid = spawn(SEQGEN, {job.start, std::to_string(job.terms)}, dir, "/dev/null");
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

// Terms audited: each file's closing line "START:INDEX" counts INDEX + 1.
long terms_in(const std::string& out) {
  long terms = 0;
  std::size_t from = 0;
  while (from < out.size()) {
    std::size_t end = out.find('\n', from);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(from, end - from);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && line.find(' ') == std::string::npos)
      terms += std::atol(line.c_str() + colon + 1) + 1;
    from = end + 1;
  }
  return terms;
}

fs::path scratch_root(int argc, char** argv) {
  const std::string given = text_option(argc, argv, "audit_dir", "");
  if (!given.empty()) return fs::absolute(given);
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::path(BENCH_DATA_DIR);
}

// Audits fresh copies of `collection` with each job count, round after
// round, and prints the table; false when a run failed or gave other output
// than the one-job run.
bool measure(const fs::path& collection, const fs::path& root, const std::vector<unsigned>& jobs, long rounds,
             unsigned processors) {
  long count = 0;
  for (const auto& e : fs::directory_iterator(collection)) count += e.path().extension() == ".alq";
  std::map<unsigned, std::vector<double>> seconds;
  std::map<unsigned, std::vector<double>> speedup;
  std::string reference;
  long terms = 0;
  for (long round = 0; round < rounds; ++round) {
    double alone = 0;
    for (unsigned j : jobs) {
      const fs::path copy = root / "copy";
      fs::remove_all(copy);
      fs::copy(collection, copy);
      const Ran r = run(SEQAUDIT, {"-j", std::to_string(j)}, copy, root / "out.txt");
      const std::string out = slurp(root / "out.txt");
      if (r.status != 0 || (j > 1 && out != reference)) {
        std::printf("seqaudit -j %u: status %d, output %s the one-job run's\n", j, r.status,
                    out == reference ? "equal to" : "not equal to");
        return false;
      }
      if (j == 1) {
        reference = out;
        terms = terms_in(out);
        alone = r.seconds;
      }
      seconds[j].push_back(r.seconds);
      speedup[j].push_back(alone / r.seconds);
    }
  }
  std::printf("\n%ld sequence files, %ld terms audited, %ld rounds, %u processors\n\n", count, terms, rounds,
              processors);
  std::printf("| jobs | seconds | files/s | terms/s | speed-up | 0.75 x jobs |\n|---:|---:|---:|---:|---:|---:|\n");
  for (unsigned j : jobs) {
    const double s = median(seconds[j]);
    std::printf("| %u | %.3f | %.0f | %.0f | %.2f | %.2f |\n", j, s, static_cast<double>(count) / s,
                static_cast<double>(terms) / s, median(speedup[j]), 0.75 * j);
  }
  return true;
}

// One long file: the longest of `source`, each record stored many times
// over, audited as a dry run so that only the walk and its console lines are
// timed. Measured before the collections: the peak memory the kernel reports
// for a child counts what this process held when it started the child, and
// the outputs of the large collections are kept here while they are
// compared.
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
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const fs::path source = make_collection(files, long_files);

  const fs::path root = scratch_root(argc, argv) / ("seqaudit-collection-" + std::to_string(getpid()));
  fs::create_directories(root);
  if (!measure_long_file(source, root, rounds)) return 1;
  const fs::path deep = make_deep_collection(deep_files);

  std::vector<unsigned> jobs = {1, 4, 8};
  if (processors != 1 && processors != 4 && processors != 8) jobs.push_back(processors);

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

  fs::remove_all(root);
  return 0;
}
