// The directory a test runs a built program in, as a user runs it.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace testsupport {

// A working directory two levels below a fresh temporary directory, so that
// every directory a program searches for its prime table lies inside the
// temporary one. Holds a copy of the built prime table unless asked not to.
class Workdir {
 public:
  explicit Workdir(bool with_table = true);
  const std::string& path() const { return work_; }
  const std::string& root() const { return root_.path(); }
  // The directory that holds the working one.
  std::string parent() const { return root_ / "a/b"; }
  std::string operator/(const std::string& name) const { return work_ + "/" + name; }
  // Writes `bytes` as the file `name` and returns its path.
  std::string put(const std::string& name, const std::string& bytes) const;
  std::string get(const std::string& name) const;
  bool has(const std::string& name) const;
  // Names in the working directory, sorted.
  std::vector<std::string> names() const;
  // Runs the built seqaudit.
  RunResult run(RunOptions options = {}) const;
  // Runs the built program `tool` with `args`.
  RunResult run(const std::string& tool, const std::vector<std::string>& args) const;
  // A copy of the built seqaudit in a folder of its own below the temporary
  // directory: out of reach of the table beside the built program, and
  // runnable by an unprivileged user wherever the build tree lies.
  std::string own_program() const;
  RunResult run_program(const std::string& program, RunOptions options = {}) const;

 private:
  TempDir root_;
  std::string work_;
};

// The bytes of the built prime table.
std::string prime_table_bytes();

}  // namespace testsupport
