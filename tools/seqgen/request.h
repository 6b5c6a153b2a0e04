// What a run of seqgen is asked to do, from its command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace seqgen {

struct Request {
  std::string start;               // START of a new file
  bool extend = false;             // --extend: `files` are to be continued
  std::vector<std::string> files;  // files and directories, in the order given
  int terms = 100;
  long effort = 60;                // seconds for factoring one term
  unsigned jobs = 1;               // files extended at a time, and threads in all
  // The command a composite rest of more than `factor_above` digits goes to.
  std::optional<std::string> factor_command;
  int factor_above = 0;
  // The bytes a file that seqaudit is to read stays below.
  std::size_t size_limit = 0;
};

// The most jobs a run takes: far more than any machine's processors, few
// enough that the threads never exhaust the process.
inline constexpr unsigned kMaxJobs = 256;

// Reads the command line. --help, --version and a bad command line end the
// program there, the last with a message and the usage on standard error.
Request read_request(int argc, char** argv);

// Ends the program as a bad command line does, with `what` as the error.
[[noreturn]] void refuse(const std::string& what);

}  // namespace seqgen
