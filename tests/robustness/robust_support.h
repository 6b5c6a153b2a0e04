// Helpers of the robustness tests: working directories laid out so that
// everything the program may touch lies inside one temporary folder, and
// the built program run as a child that can be watched, killed at a chosen
// moment, or stopped when it does not end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sequence_oracle.h"

namespace robust {

// The prime table the build made beside the program.
const std::string& prime_table();

// The working directory of audittest::Workdir, with the prime table in
// it so that the program finds it at once and reads no other directory for
// it, and root/outside beside it: a directory the program has no business
// with.
class Workspace : public audittest::Workdir {
 public:
  Workspace();
  const std::string& work() const { return path(); }
  std::string outside() const { return root() + "/outside"; }
};

struct Outcome {
  int status = -1;        // exit status, or 128 + signal
  bool signaled = false;
  bool timed_out = false; // killed because it did not end in time
  std::string out;        // standard output
};

struct Launch {
  std::string cwd;
  std::vector<std::string> args = {};  // after the program name
  bool as_nobody = false;  // as the unprivileged user when run as root
  std::string program = testsupport::built("seqaudit");
};

// The program running as a child, its standard output a pipe.
class Child {
 public:
  explicit Child(const Launch& launch);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads output until it holds `lines` line ends or the program closes it;
  // whether the count was reached.
  bool await_lines(std::size_t lines, std::chrono::milliseconds limit);
  void kill_now();
  // Waits for the end, killing the program when it has not ended in time.
  Outcome finish(std::chrono::milliseconds limit);

 private:
  bool read_some(int timeout_ms);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string seen_;
  bool eof_ = false;
};

Outcome run(const Launch& launch, std::chrono::milliseconds limit = std::chrono::seconds(60));

using testsupport::lines_of;

}  // namespace robust
