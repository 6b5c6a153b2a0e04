// Shared pieces of the fuzz targets: a private working directory, standard
// output caught in a file so that what a target prints can be checked, and
// the prime table filled without a file.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arith.h"

namespace fuzzsupport {

// Any broken invariant ends the run as a finding, with the reason on stderr.
[[noreturn]] inline void finding(const std::string& why) {
  std::fprintf(stderr, "invariant broken: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void require(bool ok, const std::string& why) {
  if (!ok) finding(why);
}

inline std::string read_whole(const char* path) {
  std::string s;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return s;
  char chunk[4096];
  std::size_t k;
  while ((k = std::fread(chunk, 1, sizeof chunk, f)) > 0) s.append(chunk, k);
  std::fclose(f);
  return s;
}

// The targets write logs into the working directory: a fresh one of their
// own keeps them away from the repository and from each other. libFuzzer
// resolves its paths only after initialisation, so the relative ones among
// its arguments are made absolute first, and findings are written where the
// fuzzer was started unless told otherwise.
inline void enter_private_directory(int* argc, char*** argv) {
  static std::vector<std::string> kept;
  static std::vector<char*> args;
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) finding("no working directory");
  const std::string prefix = std::string(here) + "/";
  auto absolute = [&](const std::string& path) { return path.empty() || path[0] == '/' ? path : prefix + path; };

  bool artifact_prefix = false;
  kept.push_back((*argv)[0]);
  for (int i = 1; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    for (const char* option : {"-artifact_prefix=", "-exact_artifact_path="}) {
      const std::string o = option;
      if (arg.rfind(o, 0) == 0) {
        arg = o + absolute(arg.substr(o.size()));
        artifact_prefix = true;
      }
    }
    if (arg[0] != '-') arg = absolute(arg);
    kept.push_back(arg);
  }
  if (!artifact_prefix) kept.push_back("-artifact_prefix=" + prefix);
  for (std::string& arg : kept) args.push_back(arg.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(kept.size());
  *argv = args.data();

  static char dir[] = "/tmp/seqaudit-fuzz-XXXXXX";
  if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) finding("no private working directory");
  // After a finding the directory stays, with the logs of the failing input.
  std::atexit([] {
    for (const char* name : {"stdout.txt", "checklog.txt"}) ::unlink(name);
    ::rmdir(dir);
  });
}

// Standard output goes to a file of the working directory; libFuzzer itself
// reports on standard error.
class CapturedOutput {
 public:
  CapturedOutput() {
    if (std::freopen("stdout.txt", "w+", stdout) == nullptr) finding("cannot catch standard output");
  }
  void clear() {
    std::fflush(stdout);
    if (::ftruncate(::fileno(stdout), 0) != 0) finding("cannot truncate standard output");
    std::rewind(stdout);
  }
  std::string text() {
    std::fflush(stdout);
    return read_whole("stdout.txt");
  }
};

// The primes below 65536 by a sieve, as the prime table file holds them.
inline void fill_prime_table() {
  static bool composite[65536];
  int k = 0;
  for (unsigned i = 2; i < 65536; ++i) {
    if (composite[i]) continue;
    arith::pt[k++] = static_cast<arith::uint>(i);
    for (unsigned j = i * i; j < 65536; j += i) composite[j] = true;
  }
  if (k != arith::kPrimeCount) finding("sieve count");
}

}  // namespace fuzzsupport
