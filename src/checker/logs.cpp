#include "checker/logs.h"

#include <cstdio>

#include "checker/sequence_files.h"
#include "host/fatal.h"
#include "host/files.h"

namespace checker {

namespace {

// Written by the committing thread only.
bool unwritten = false;
long findings = 0;
// Whether the check log of the working directory has had its cut line
// finished: once is enough, since a line this run cannot write ends it.
bool check_log_finished = false;

// The run log takes a line for every file, so it stays open between them.
host::OpenLog run_log(kRunLog);

[[noreturn]] void unwritable(const char* log) {
  std::printf("\nCouldn't write %s\n", log);
  host::fatal_exit(1);
}

void append_or_end(const char* log, const std::string& line) {
  if (unwritten || host::append_line(log, line)) return;
  unwritable(log);
}

}  // namespace

void log_finding(const std::string& line) {
  ++findings;
  if (!unwritten && !check_log_finished) {
    if (!host::finish_cut_line(kCheckLog)) unwritable(kCheckLog);
    check_log_finished = true;
  }
  append_or_end(kCheckLog, line);
}

void log_visit(const std::string& file_name) {
  if (unwritten || run_log.append(printable_name(file_name) + "\n")) return;
  unwritable(kRunLog);
}

void close_run_log() {
  check_log_finished = false;  // the next directory has a check log of its own
  if (!run_log.close()) unwritable(kRunLog);
}

void leave_logs_unwritten() { unwritten = true; }

long findings_logged() { return findings; }

}  // namespace checker
