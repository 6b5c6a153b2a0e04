// seqdump and seqload over the sample sequences, beside the audit's walk over
// the same files. seqdump walks what the audit walks (and on past the last
// record while terms factor without one); seqload makes one probable-prime
// test per factor and one divisor sum per line. Each round runs the three
// programs once, in alternating order, and takes each one's processor time
// (user and system, as wait4 reports it); the figures are the medians over
// the rounds of each program's time and of the per-round ratios to the
// audit, so that a stretch in which the shared machine is busy falls on all
// three alike. The files are handled in /dev/shm where there is one.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "quantile.h"
#include "whole_files.h"

namespace {

namespace fs = std::filesystem;

using bench::median;

double seconds(const bench::Usage& u) { return u.user + u.sys; }

// The cycles that seqdump reports on standard error are no failure.
void must_run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
              bench::Usage* used, const fs::path& out = "/dev/null") {
  if (bench::run(program, args, dir, out, used, "/dev/null") != 0) {
    std::fprintf(stderr, "%s failed in %s\n", program.c_str(), dir.c_str());
    std::exit(1);
  }
}

void empty_directory(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

int rounds_from(int argc, char** argv) {
  const std::string flag = "--rounds=";
  int rounds = 21;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(flag, 0) == 0) {
      rounds = std::atoi(arg.c_str() + flag.size());
    } else {
      std::fprintf(stderr, "Usage: bench_text [--rounds=N]\n");
      std::exit(1);
    }
  }
  return std::max(rounds, 1);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = rounds_from(argc, argv);
  const fs::path root = fs::is_directory("/dev/shm") && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : BENCH_DATA_DIR;
  const fs::path scratch = root / ("seqtext-bench-" + std::to_string(getpid()));
  const fs::path texts = scratch / "texts";
  const fs::path loaded = scratch / "loaded";
  const fs::path audited = scratch / "audited";
  const fs::path reloaded = scratch / "reloaded";
  empty_directory(texts);
  empty_directory(loaded);

  std::vector<std::string> elf_files;
  for (const auto& e : fs::directory_iterator(SAMPLES_DIR)) {
    if (e.path().extension() != ".elf") continue;
    fs::copy_file(e.path(), texts / e.path().filename());
    elf_files.push_back((texts / e.path().filename()).string());
  }
  std::sort(elf_files.begin(), elf_files.end());
  std::vector<std::string> load_args = {"-C", reloaded.string()};
  load_args.insert(load_args.end(), elf_files.begin(), elf_files.end());

  std::vector<std::string> first_load = {"-C", loaded.string()};
  first_load.insert(first_load.end(), elf_files.begin(), elf_files.end());
  must_run(SEQLOAD, first_load, scratch, nullptr);
  std::vector<std::string> alq_files;
  for (const auto& e : fs::directory_iterator(loaded)) alq_files.push_back(e.path().filename().string());
  std::sort(alq_files.begin(), alq_files.end());
  std::vector<std::string> dump_args = {"-o", (scratch / "all.txt").string()};
  dump_args.insert(dump_args.end(), alq_files.begin(), alq_files.end());
  must_run(SEQDUMP, dump_args, loaded, nullptr);
  const std::string text = bench::slurp(scratch / "all.txt");
  const long lines = std::count(text.begin(), text.end(), '\n');
  // The terms the audit walks: each file's closing line is its start number,
  // a colon and the last term examined.
  empty_directory(audited);
  for (const std::string& f : alq_files) fs::copy_file(loaded / f, audited / f);
  must_run(SEQAUDIT, {}, audited, nullptr, scratch / "audit.txt");
  long audit_terms = 0;
  const std::string console = bench::slurp(scratch / "audit.txt");
  for (std::size_t at = 0; at < console.size();) {
    const std::size_t end = console.find('\n', at);
    const std::string line = console.substr(at, end - at);
    audit_terms += std::atol(line.c_str() + line.find(':') + 1) + 1;
    at = end == std::string::npos ? console.size() : end + 1;
  }

  std::vector<double> audit_s, dump_s, load_s, dump_ratio, load_ratio;
  for (int r = 0; r < rounds; ++r) {
    bench::Usage audit, dump, load;
    auto run_audit = [&] {
      empty_directory(audited);
      for (const std::string& f : alq_files) fs::copy_file(loaded / f, audited / f);
      must_run(SEQAUDIT, {}, audited, &audit);
    };
    auto run_dump = [&] { must_run(SEQDUMP, dump_args, loaded, &dump); };
    auto run_load = [&] {
      empty_directory(reloaded);
      must_run(SEQLOAD, load_args, scratch, &load);
    };
    if (r % 2 == 0) {
      run_audit();
      run_dump();
      run_load();
    } else {
      run_load();
      run_dump();
      run_audit();
    }
    audit_s.push_back(seconds(audit));
    dump_s.push_back(seconds(dump));
    load_s.push_back(seconds(load));
    dump_ratio.push_back(seconds(dump) / std::max(seconds(audit), 1e-6));
    load_ratio.push_back(seconds(load) / std::max(seconds(audit), 1e-6));
  }
  fs::remove_all(scratch);

  std::printf("%zu sample sequences: %ld terms walked by seqaudit, %ld lines of text; %d rounds, processor time\n\n",
              elf_files.size(), audit_terms, lines, rounds);
  std::printf("| program | median ms | median ratio to seqaudit | us per term or line |\n|---|---:|---:|---:|\n");
  std::printf("| seqaudit over the loaded files | %.3f | 1 | %.2f |\n", 1e3 * median(audit_s),
              1e6 * median(audit_s) / static_cast<double>(audit_terms));
  std::printf("| seqdump of the same files | %.3f | %.2f | %.2f |\n", 1e3 * median(dump_s), median(dump_ratio),
              1e6 * median(dump_s) / static_cast<double>(lines));
  std::printf("| seqload of the texts | %.3f | %.2f | %.2f |\n", 1e3 * median(load_s), median(load_ratio),
              1e6 * median(load_s) / static_cast<double>(lines));
  return 0;
}
