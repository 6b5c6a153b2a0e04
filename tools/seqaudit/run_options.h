// What a run of seqaudit is asked to do, from its command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace seqaudit {

struct RunOptions {
  unsigned jobs = 1;           // files audited at a time
  bool dry_run = false;        // write nothing, only tell what a run would do
  bool no_size_limit = false;  // audit files of 64000 bytes or more as well
  // Bytes the run may hold for files audited ahead of their commit and for
  // findings held until then; the default when not given.
  std::optional<std::size_t> memory_budget;
  // The directories to audit, in the order given; the working directory
  // when there is none.
  std::vector<std::string> dirs;
};

// The most jobs a run takes: far more than any machine's processors, few
// enough that the threads never exhaust the process.
inline constexpr unsigned kMaxJobs = 256;

// Reads the command line. --help, --version and a bad command line end the
// program there, the last with a message and the usage on standard error.
RunOptions run_options(int argc, const char* const* argv);

// A number of bytes as the command line gives it: decimal digits, with K, M
// or G (in either case) for 2^10, 2^20 or 2^30 of them; at least 1.
std::optional<std::size_t> parse_bytes(const std::string& text);

}  // namespace seqaudit
