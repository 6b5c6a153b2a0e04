#include "checker/batch.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "arith.h"
#include "checker/audit_pool.h"
#include "checker/audit_report.h"
#include "checker/commit.h"
#include "checker/held_report.h"
#include "checker/logs.h"
#include "checker/memory_budget.h"
#include "checker/seq_audit.h"
#include "checker/sequence_files.h"
#include "host/console.h"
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
// from it, the directory is locked against other runs, and the temporaries
// of killed runs are removed. Returns its sequence files. No audit is at
// work meanwhile: a table loaded again holds the same primes, but no thread
// reads it while it is written.
std::vector<std::string> enter(const Directory& dir, bool dry_run) {
  close_run_log();
  if (dir.path.empty() || ::chdir(dir.path.c_str()) != 0) unreadable(dir);
  arith::read_primetable();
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

// What the run did with the files, for the line that ends it on a terminal.
struct Tally {
  long audited = 0;
  long repaired = 0;
  long left = 0;  // not written back because a factor could not be found
  long skipped = 0;
  bool dry_run = false;
};
Tally tally;

void count(const FileAudit& audit, Committed committed) {
  if (audit.read == FileAudit::Read::skipped) {
    ++tally.skipped;
    return;
  }
  ++tally.audited;
  if (audit.outcome->end == WalkEnd::missing_factor) ++tally.left;
  if (audit.outcome->write_back() && committed == Committed::as_audited) ++tally.repaired;
}

// Standard output is the record of the run, so the summary goes to the
// terminal's standard error only, also when the run ends early.
void summarise() {
  std::fprintf(stderr, "seqaudit: %ld files audited, %ld %s, %ld left as they were because of a finding, %ld skipped\n",
               tally.audited, tally.repaired, tally.dry_run ? "would be repaired" : "repaired", tally.left,
               tally.skipped);
}

}  // namespace

int run_batch(const RunOptions& options) {
  const std::size_t limit = audit_size_limit(options.no_size_limit);
  const bool terminal = host::stdout_is_terminal();
  if (options.dry_run) leave_logs_unwritten();
  tally.dry_run = options.dry_run;
  if (::isatty(STDERR_FILENO) == 1) std::atexit(summarise);

  MemoryBudget budget(options.memory_budget ? *options.memory_budget : default_memory_budget());

  // The audit of one file, which `held` holds for `report`: committed, or
  // the run ended.
  auto commit = [&](const std::string& file, const FileAudit& audited, HeldReport& held, AuditReport& report) {
    count(audited, commit_audit(file, audited, held, report, !options.dry_run, limit));
  };

  for (const Directory& dir : directories(options)) {
    // The list is taken whole before any file is rewritten, so a directory
    // that changes under the walk cannot make a file be visited twice or not
    // at all.
    const std::vector<std::string> files = enter(dir, options.dry_run);
    if (options.jobs <= 1) {
      for (const std::string& file : files) {
        try {
          log_visit(file);
          AuditReport report(file, terminal);
          // A dry run writes nothing back, so there is nothing to hold its
          // findings for.
          HeldReport held(budget, &report, options.dry_run);
          commit(file, audit_in_memory(file, held, limit), held, report);
        } catch (const std::bad_alloc&) {
          end_out_of_memory(file);
        }
      }
    } else {
      audit_in_order(files, options.jobs, limit, budget, [&](const std::string& file, HeldReport* held) {
        try {
          log_visit(file);
          if (held == nullptr) end_out_of_memory(file);
          AuditReport report(file, terminal);
          const FileAudit audited = held->await(report);
          commit(file, audited, *held, report);
        } catch (const std::bad_alloc&) {
          end_out_of_memory(file);
        }
      });
    }
  }
  close_run_log();
  return options.dry_run && findings_logged() > 0 ? 2 : 0;
}

}  // namespace checker
