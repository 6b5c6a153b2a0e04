#include "program.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

const char* program = nullptr;

// Kept in place, so that the message needs no memory when there is none.
char reading[4096] = "";

}  // namespace

void now_reading(const std::string& name) {
  const std::size_t n = std::min(name.size(), sizeof reading - 1);
  name.copy(reading, n);
  reading[n] = '\0';
}

int out_of_memory_status() {
  std::fflush(stdout);
  if (program != nullptr) std::fprintf(stderr, "%s: ", program);
  if (reading[0] != '\0')
    std::fprintf(stderr, "out of memory while reading %s\n", reading);
  else
    std::fputs("out of memory\n", stderr);
  return checked_exit_status(1);
}

void start_program(const char* name) {
  program = name;
  ::signal(SIGXFSZ, SIG_IGN);
  // A pipe whose reader has gone fails the write, as a full disk does, and
  // the program ends with its message; the signal would have ended it on
  // the spot, between a file's log lines and its rename.
  ::signal(SIGPIPE, SIG_IGN);
}

int checked_exit_status(int status) {
  // A write that failed earlier leaves the stream's error flag set, so the
  // flush alone would not tell.
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && std::ferror(stdout) == 0) return status;
  if (program != nullptr) std::fprintf(stderr, "%s: ", program);
  std::fputs("write error on standard output\n", stderr);
  return 1;
}

long open_files_limit() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > 1L << 20) return 1L << 20;
  return static_cast<long>(rl.rlim_cur);
}

}  // namespace host
