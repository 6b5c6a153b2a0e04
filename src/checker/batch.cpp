#include "checker/batch.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "arith.h"
#include "checker/logs.h"
#include "checker/seq_audit.h"
#include "checker/sequence_files.h"
#include "host/directory_lock.h"
#include "host/fatal.h"
#include "host/files.h"

namespace checker {

namespace {

struct Directory {
  std::string path;   // absolute, so that it holds wherever the run stands
  std::string shown;  // as given
};

std::vector<Directory> directories(const RunOptions& options) {
  if (options.dirs.empty()) return {{".", "."}};
  char here[PATH_MAX];
  const bool known = ::getcwd(here, sizeof here) != nullptr;
  std::vector<Directory> dirs;
  for (const std::string& dir : options.dirs) {
    // Where the working directory cannot be named, a relative DIR cannot be
    // found again once the run has gone into another one.
    std::string path = dir.empty() ? "" : dir[0] == '/' ? dir : known ? std::string(here) + "/" + dir : "";
    dirs.push_back({path, printable_name(dir)});
  }
  return dirs;
}

[[noreturn]] void unreadable(const Directory& dir) {
  std::printf("\nCouldn't read the directory %s\n", dir.shown.c_str());
  host::fatal_exit(1);
}

// Goes into `dir` as a run started there: the prime table is looked for
// from it (loaded by the first directory, found again by every later one),
// the directory is locked against other runs, and the temporaries of killed
// runs are removed. Returns its sequence files.
std::vector<std::string> enter(const Directory& dir, bool first, bool dry_run) {
  if (dir.path.empty() || ::chdir(dir.path.c_str()) != 0) unreadable(dir);
  if (first) {
    arith::read_primetable();
  } else {
    arith::check_primetable();
  }
  switch (host::lock_directory(".")) {
    case host::DirectoryLock::held:
      break;
    case host::DirectoryLock::busy:
      std::printf("Another run of seqaudit is auditing %s\n", dir.shown.c_str());
      host::fatal_exit(1);
    case host::DirectoryLock::cannot_open:
      unreadable(dir);
  }
  if (!dry_run) host::remove_abandoned_temporaries(".");
  std::optional<std::vector<std::string>> files = sequence_files(".");
  if (!files) unreadable(dir);
  return *files;
}

}  // namespace

int run_batch(const RunOptions& options) {
  bool first = true;
  for (const Directory& dir : directories(options)) {
    // The list is taken whole before any file is rewritten, so a directory
    // that changes under the walk cannot make a file be visited twice or not
    // at all.
    const std::vector<std::string> files = enter(dir, first, options.dry_run);
    first = false;
    for (const std::string& file : files) {
      log_visit(file);
      seq_audit(file.c_str());
    }
  }
  return 0;
}

}  // namespace checker
