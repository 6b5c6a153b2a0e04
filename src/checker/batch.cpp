#include "checker/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <new>
#include <string>
#include <utility>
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
// of killed runs are removed. Audits of other directories' files may be at
// work meanwhile: a table loaded again holds the same primes and is not
// written again.
void go_into(const Directory& dir, bool dry_run) {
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
}

// go_into, then the directory's sequence files.
std::vector<std::string> enter(const Directory& dir, bool dry_run) {
  go_into(dir, dry_run);
  std::optional<std::vector<std::string>> files = sequence_files(".");
  if (!files) unreadable(dir);
  return *files;
}

// The directories of a run with -j in groups, each group listed before the
// first of its directories is audited, so that the workers go on from the
// files of one directory to those of the next while the first are
// committed. A directory named again (under the same name or another)
// starts a new group: its files are read only once the pass before over
// them is committed.
std::vector<std::vector<std::size_t>> groups_of(const std::vector<Directory>& dirs) {
  std::vector<std::vector<std::size_t>> groups(1);
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    struct stat st;
    if (!dirs[k].path.empty() && ::stat(dirs[k].path.c_str(), &st) == 0) {
      const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
        groups.emplace_back();
        seen.clear();
      }
      seen.push_back(id);
    }
    groups.back().push_back(k);
  }
  return groups;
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

  const std::vector<Directory> dirs = directories(options);
  if (options.jobs <= 1) {
    for (const Directory& dir : dirs) {
      // The list is taken whole before any file is rewritten, so a directory
      // that changes under the walk cannot make a file be visited twice or
      // not at all.
      for (const std::string& file : enter(dir, options.dry_run)) {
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
    }
  } else {
    for (const std::vector<std::size_t>& group : groups_of(dirs)) {
      // Each directory of the group listed now, and entered in its turn,
      // before the first of its files is committed.
      // None for a directory that cannot be listed.
      std::vector<std::optional<std::vector<std::string>>> listed(group.size());
      std::vector<PoolFile> files;
      std::vector<std::size_t> owner;  // for each file, its directory in the group
      for (std::size_t g = 0; g < group.size(); ++g) {
        const Directory& dir = dirs[group[g]];
        if (!dir.path.empty()) listed[g] = sequence_files(dir.path);
        if (!listed[g]) continue;
        for (const std::string& name : *listed[g]) {
          files.push_back({name, dir.path + "/" + name});
          owner.push_back(g);
        }
      }
      std::size_t entered = 0;
      auto enter_through = [&](std::size_t g) {
        for (; entered <= g && entered < group.size(); ++entered) {
          go_into(dirs[group[entered]], options.dry_run);
          if (!listed[entered]) unreadable(dirs[group[entered]]);
        }
      };
      // The first directory before any walk: the walks need the prime table.
      enter_through(0);
      audit_in_order(files, options.jobs, limit, budget, [&](std::size_t i, HeldReport* held) {
        enter_through(owner[i]);
        const std::string& file = files[i].name;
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
      enter_through(group.size() - 1);
    }
  }
  close_run_log();
  return options.dry_run && findings_logged() > 0 ? 2 : 0;
}

}  // namespace checker
