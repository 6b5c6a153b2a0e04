/*
 * Both logs go through one helper that returns only once the line is appended, so callers check no
 * result; file names pass through printable_name first.
 */
#include "checker/logs.h"

#include <cstdio>

#include "checker/sequence_files.h"
#include "host/fatal.h"
#include "host/files.h"

namespace checker {

namespace {

void append_or_end(const char* log, const std::string& line) {
  if (host::append_line(log, line)) return;
  std::printf("\nCouldn't write %s\n", log);
  host::fatal_exit(1);
}

}  // namespace

void log_finding(const std::string& line) { append_or_end(kCheckLog, line); }

void log_visit(const std::string& file_name) { append_or_end(kRunLog, printable_name(file_name) + "\n"); }

}  // namespace checker
