#include "seqaudit/run.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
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
#include "host/prime_table_file.h"
#include "host/threads.h"
#include "host/program.h"
#include "seqaudit/audit_pool.h"
#include "seqaudit/commit.h"

namespace checker {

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

// Under -j the directories of a group are open together: so many at the
// most, and no more than half of the descriptors left to the process once
// the workers, the logs, the lock and the search for the prime table have
// theirs, so that a run over thousands of directories keeps within them.
std::size_t open_directories(unsigned jobs) {
  constexpr long kMost = 128;
  constexpr long kOthers = 32;
  return static_cast<std::size_t>(std::clamp((host::open_files_limit() - kOthers - jobs) / 2, 1L, kMost));
}

// The prime table that a run in `dir` finds, or none.
std::optional<std::string> prime_table_of(const host::Directory& dir) {
  std::string table;
  if (!host::read_prime_table_file(dir, arith::kPrimeTableName, arith::kPrimeTableBytes, table)) return std::nullopt;
  return table;
}

[[noreturn]] void unreadable(const std::string& shown) {
  std::printf("\nCouldn't read the directory %s\n", shown.c_str());
  throw RunEnded{};
}

std::vector<std::string> listed_or_end(const std::optional<std::vector<std::string>>& files, const std::string& shown) {
  if (!files) unreadable(shown);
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
  if (!dir.handle) unreadable(dir.shown);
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
      unreadable(dir.shown);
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

namespace {

// The directories of a run with -j in groups, each group listed before the
// first of its directories is audited, so that the workers go on from the
// files of one directory to those of the next while the first are
// committed. A directory named again (under the same name or another)
// starts a new group: its files are read only once the pass before over
// them is committed; so does the directory after `most` in a group.
template <class Dirs>
std::vector<std::vector<std::size_t>> groups_of(const Dirs& dirs, std::size_t most) {
  std::vector<std::vector<std::size_t>> groups(1);
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    if (groups.back().size() == most) {
      groups.emplace_back();
      seen.clear();
    }
    struct stat st;
    if (::stat(dirs[k].given.c_str(), &st) == 0) {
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

// A directory of a group as listed: its sequence files (none when it
// could not be listed) and the prime table a run there finds.
struct Listed {
  std::optional<std::vector<std::string>> files;
  std::vector<std::string> others;
  std::optional<std::string> table;
};

// The sequence files and the prime table of each of `handles` (nothing for
// a directory not opened), up to `jobs` directories at a time on threads of
// their own: the run's workers wait for all of them, and reading many large
// directories one after the other took a fifth of a run over fifteen.
std::vector<Listed> list_all(const std::vector<const host::Directory*>& handles, unsigned jobs) {
  std::vector<Listed> listed(handles.size());
  std::atomic<std::size_t> next{0};
  std::mutex failed_mutex;
  std::exception_ptr failed;
  auto work = [&] {
    try {
      for (std::size_t g; (g = next++) < handles.size();) {
        if (handles[g] == nullptr) continue;
        listed[g].files = sequence_files(*handles[g], &listed[g].others);
        listed[g].table = prime_table_of(*handles[g]);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failed_mutex);
      failed = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (std::size_t k = 1; k < std::min<std::size_t>(jobs, handles.size()); ++k) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers: this thread lists what they would have.
  }
  work();
  for (std::thread& t : helpers) t.join();
  // Memory that ran out while listing ends the run as it would have here.
  if (failed) std::rethrow_exception(failed);
  return listed;
}

}  // namespace

void Run::audit_in_groups(std::vector<Directory>& dirs) {
  // What the threads themselves reserve stays small beside the budget.
  host::keep_threads_small();
  for (const std::vector<std::size_t>& group : groups_of(dirs, open_directories(options_.jobs))) {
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
        if (!listed[entered].files) unreadable(dir.shown);
      }
    };
    // The first directory before any walk: the walks need the prime table.
    enter_through(0);
    audit_in_order(files, options_.jobs, limit_, budget_, [&](std::size_t i, HeldReport* held) {
      enter_through(owner[i]);
      const std::string& file = files[i].name;
      try {
        logs_.log_visit(file);
        if (held == nullptr) end_out_of_memory(file);
        AuditReport report(file, terminal_, logs_);
        const FileAudit audited = held->await(report);
        commit(*files[i].dir, file, audited, *held, report);
      } catch (const std::bad_alloc&) {
        end_out_of_memory(file);
      }
    });
    enter_through(group.size() - 1);
    logs_.close();
    for (std::size_t k : group) dirs[k].handle.reset();
  }
}

}  // namespace checker
