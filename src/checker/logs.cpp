#include "checker/logs.h"

#include <cstdio>

#include "checker/sequence_files.h"
#include "host/fatal.h"
#include "host/files.h"

namespace checker {

namespace {

// Written by one thread at a time: the one that shows the file being
// committed.
bool unwritten = false;
long findings = 0;
// Whether the check log of the working directory has had its cut line
// finished: once is enough, since a line this run cannot write ends it.
bool check_log_finished = false;

// The run log takes a line for every file, so it stays open between them.
host::OpenLog run_log(kRunLog);

}  // namespace

void end_at_unwritable_log(const char* log) {
  std::printf("\nCouldn't write %s\n", log);
  host::fatal_exit(1);
}

void log_finding(const std::string& line) {
  if (!try_log_finding(line)) end_at_unwritable_log(kCheckLog);
}

bool try_log_finding(const std::string& line) {
  ++findings;
  if (unwritten) return true;
  if (!check_log_finished) {
    if (!host::finish_cut_line(kCheckLog)) return false;
    check_log_finished = true;
  }
  return host::append_line(kCheckLog, line);
}

bool sync_check_log() { return unwritten || host::sync_log(kCheckLog); }

void log_visit(const std::string& file_name) {
  if (unwritten || run_log.append(printable_name(file_name) + "\n")) return;
  end_at_unwritable_log(kRunLog);
}

void close_run_log() {
  check_log_finished = false;  // the next directory has a check log of its own
  if (!run_log.close()) end_at_unwritable_log(kRunLog);
}

void leave_logs_unwritten() { unwritten = true; }

long findings_logged() { return findings; }

}  // namespace checker
