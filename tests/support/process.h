// Test support: running the built programs, or a piece of code, as a child
// process and seeing what a user sees (standard output, exit status, files).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RunResult {
  int status = -1;      // exit status, or 128 + signal number
  bool signaled = false;
  std::string out;      // standard output
  std::string err;      // standard error
  // The largest resident set of the child, from its rusage; it counts from
  // the fork, so it is at least what the test itself held then.
  long peak_rss_kib = 0;
};

struct RunOptions {
  std::string cwd;                      // working directory ("" = inherited)
  std::vector<std::string> args;        // arguments after the program name
  // RLIMIT_FSIZE in bytes, its signal at the default that ends the program,
  // as a shell's `ulimit -f` leaves it.
  std::optional<long> file_size_limit;
  std::optional<long> address_space_limit;  // RLIMIT_AS in bytes (ulimit -v)
  std::optional<long> open_files_limit;     // RLIMIT_NOFILE (ulimit -n)
  bool as_nobody = false;               // drop to the unprivileged user when root
  std::string input;                    // standard input (a pipe, then closed)
  // Instead of being captured, standard output goes to this file (such as
  // /dev/full), or with `output_reader_gone` to a pipe nobody reads any
  // more, SIGPIPE at its default as a shell leaves it: a program that does
  // not ignore it dies of it.
  std::string output_file;
  bool output_reader_gone = false;
  std::vector<std::pair<std::string, std::string>> environment;  // variables set for the program
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' shadow memory makes resident sizes meaningless and
// cannot live under an address-space limit.
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Runs `program` (a path) and waits for it.
RunResult run(const std::string& program, const RunOptions& options = {});

// Runs `body` in a forked child with standard output captured; the child ends
// with status 0 if `body` returns.
RunResult run_in_child(const std::function<void()>& body);

// Path of a program built beside the tests.
std::string built(const std::string& name);

// A copy of the built program `name` in `dir`/bin (made on the first call),
// for every child that drops privileges: the unprivileged user may not be
// able to reach the build tree, which lies wherever the repository was cloned
// (a home directory or a `mktemp -d` admits only its owner).
std::string program_copy(const std::string& dir, const std::string& name);

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// The lines of a text, each without its line end ("\n" or "\r\n"); a last
// line without one is a line too.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace testsupport
