#include "seqaudit/run.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arith.h"
#include "audit/sequence_files.h"
#include "host/console.h"
#include "host/directory_lock.h"
#include "host/files.h"
#include "host/threads.h"
#include "host/program.h"
#include "seqaudit/audit_pool.h"
#include "seqaudit/commit.h"
#include "seqaudit/directory_groups.h"
#include "seqaudit/run_end.h"

namespace seqaudit {
using audit::FileAudit;
using audit::WalkEnd;
using audit::audit_in_memory;
using audit::audit_size_limit;
using audit::printable_name;
using audit::sequence_files;

// A directory of the run: opened when its turn comes, or under -j when its
// group is listed, and reached through its handle from then on, so that
// the working directory may be anything, and stays what it is.
struct Run::Directory {
  std::string given;
  std::string shown;
  std::optional<host::Directory> handle;  // none until opened, or when it cannot be
  // Under -j, the prime table as the search from the directory found it
  // when its group was listed (none where nothing was found): a search
  // reads through every name of the directory, and on the committing
  // thread it came after the listing had read them all on another.
  std::optional<std::optional<std::string>> table;
  // Under -j, the names of its other regular files from that listing, among
  // which the temporaries of killed runs are looked for once it is locked.
  std::optional<std::vector<std::string>> others;
};

namespace {

std::vector<std::string> listed_or_end(const std::optional<std::vector<std::string>>& files, const std::string& shown) {
  if (!files) end_at_unreadable_directory(shown);
  return *files;
}

}  // namespace

Run::Run(RunOptions options)
    : options_(std::move(options)),
      limit_(audit_size_limit(options_.no_size_limit)),
      terminal_(host::stdout_is_terminal()),
      headed_(options_.dirs.size() > 1),
      logs_(options_.dry_run),
      budget_(options_.memory_budget ? *options_.memory_budget : default_memory_budget()) {}

int Run::run() {
  std::vector<Directory> dirs;
  if (options_.dirs.empty()) dirs.push_back({".", ".", {}, {}, {}});
  for (const std::string& dir : options_.dirs) dirs.push_back({dir, printable_name(dir), {}, {}, {}});
  try {
    if (options_.jobs <= 1)
      audit_one_at_a_time(dirs);
    else
      audit_in_groups(dirs);
  } catch (const RunEnded&) {
    // The lines of the file at which the run ended, logged as far as they
    // go: they were shown.
    logs_.write_findings();
    return 1;
  }
  return options_.dry_run && logs_.findings_logged() > 0 ? 2 : 0;
}

std::string Run::summary() const {
  return "seqaudit: " + std::to_string(tally_.audited) + " files audited, " + std::to_string(tally_.repaired) +
         (options_.dry_run ? " would be repaired, " : " repaired, ") + std::to_string(tally_.left) +
         " left as they were because of a finding, " + std::to_string(tally_.skipped) + " skipped\n";
}

// Takes up `dir` as a run started there would: the prime table is looked
// for from it, the directory is locked against other runs, the temporaries
// of killed runs are removed, and its logs are the ones written from now
// on. Audits of other directories' files may be at work meanwhile: a table
// loaded again holds the same primes and is not written again.
void Run::enter(Directory& dir) {
  if (!dir.handle) dir.handle = host::Directory::open(dir.given);
  if (!dir.handle) end_at_unreadable_directory(dir.shown);
  if (headed_) {
    std::printf("%s%s:\n", first_heading_ ? "" : "\n", dir.shown.c_str());
    first_heading_ = false;
  }
  logs_.enter(*dir.handle);
  if (!dir.table) dir.table = prime_table_of(*dir.handle);
  const arith::TableLoad loaded = arith::load_primetable(*dir.table ? &**dir.table : nullptr);
  dir.table.reset();
  if (loaded != arith::TableLoad::loaded) {
    std::fputs(arith::primetable_message(loaded), stdout);
    throw RunEnded{};
  }
  switch (host::lock_directory(*dir.handle, lock_)) {
    case host::DirectoryLock::held:
      break;
    case host::DirectoryLock::busy:
      std::printf("Another run of seqaudit is auditing %s\n", dir.shown.c_str());
      throw RunEnded{};
    case host::DirectoryLock::cannot_open:
      end_at_unreadable_directory(dir.shown);
  }
  if (!options_.dry_run) {
    if (dir.others)
      host::remove_abandoned_temporaries(*dir.handle, *dir.others);
    else
      host::remove_abandoned_temporaries(*dir.handle);
  }
  dir.others.reset();
}

void Run::commit(const host::Directory& dir, const std::string& file, const FileAudit& audited, HeldReport& held,
                 AuditReport& report) {
  const Committed committed = commit_audit(dir, file, audited, held, report, logs_, !options_.dry_run, limit_);
  // The lines of a file not written back go out now, all in one write.
  if (!logs_.write_findings()) end_at_unwritable(kCheckLog);
  if (audited.read == FileAudit::Read::skipped) {
    ++tally_.skipped;
  } else {
    ++tally_.audited;
    if (audited.outcome->end == WalkEnd::missing_factor) ++tally_.left;
    if (audited.outcome->write_back() && committed == Committed::as_audited) ++tally_.repaired;
  }
  // Standard output that can no longer be written (a full disk, a pipe
  // whose reader has gone) ends the run here, once the file whose lines it
  // was shown is committed whole; main says so.
  if (std::ferror(stdout) != 0) throw RunEnded{};
}

void Run::audit_one_at_a_time(std::vector<Directory>& dirs) {
  for (Directory& dir : dirs) {
    enter(dir);
    // The list is taken whole before any file is rewritten, so a directory
    // that changes under the walk cannot make a file be visited twice or
    // not at all.
    for (const std::string& file : listed_or_end(sequence_files(*dir.handle), dir.shown)) {
      try {
        logs_.log_visit(file);
        AuditReport report(file, terminal_, logs_);
        // A dry run writes nothing back, so there is nothing to hold its
        // findings for.
        HeldReport held(budget_, &report, options_.dry_run);
        commit(*dir.handle, file, audit_in_memory(*dir.handle, file, held, limit_), held, report);
      } catch (const std::bad_alloc&) {
        end_out_of_memory(file);
      }
    }
    logs_.close();
    dir.handle.reset();
  }
}

void Run::audit_in_groups(std::vector<Directory>& dirs) {
  // What the threads themselves reserve stays small beside the budget.
  host::keep_threads_small();
  std::vector<std::string> named;
  for (const Directory& dir : dirs) named.push_back(dir.given);
  for (const std::vector<std::size_t>& group : groups_of(named, open_directories(options_.jobs))) {
    // Each directory of the group opened and listed now, and entered in
    // its turn, before the first of its files is committed. None for a
    // directory that cannot be listed.
    std::vector<const host::Directory*> handles;
    for (std::size_t k : group) {
      dirs[k].handle = host::Directory::open(dirs[k].given);
      handles.push_back(dirs[k].handle ? &*dirs[k].handle : nullptr);
    }
    std::vector<Listed> listed = list_all(handles, options_.jobs);
    std::vector<PoolFile> files;
    std::vector<std::size_t> owner;  // for each file, its directory in the group
    for (std::size_t g = 0; g < group.size(); ++g) {
      if (handles[g] != nullptr) dirs[group[g]].table = std::move(listed[g].table);
      if (!listed[g].files) continue;
      dirs[group[g]].others = std::move(listed[g].others);
      for (const std::string& name : *listed[g].files) {
        files.push_back({handles[g], name});
        owner.push_back(g);
      }
    }
    std::size_t entered = 0;
    auto enter_through = [&](std::size_t g) {
      for (; entered <= g && entered < group.size(); ++entered) {
        Directory& dir = dirs[group[entered]];
        enter(dir);
        if (!listed[entered].files) end_at_unreadable_directory(dir.shown);
      }
    };
    // The first directory before any walk: the walks need the prime table.
    enter_through(0);
    audit_in_order(files, options_.jobs, limit_, budget_, [&](std::size_t i, AuditAhead* ahead) {
      enter_through(owner[i]);
      const std::string& file = files[i].name;
      try {
        logs_.log_visit(file);
        if (ahead == nullptr) end_out_of_memory(file);
        AuditReport report(file, terminal_, logs_);
        const FileAudit audited = ahead->hand_over.await(report);
        commit(*files[i].dir, file, audited, ahead->recording, report);
      } catch (const std::bad_alloc&) {
        end_out_of_memory(file);
      }
    });
    enter_through(group.size() - 1);
    logs_.close();
    for (std::size_t k : group) dirs[k].handle.reset();
  }
}

}  // namespace seqaudit
