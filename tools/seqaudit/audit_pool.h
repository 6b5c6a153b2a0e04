// Audits of many files at a time, committed one after the other in the
// order of the file names: each file is read and walked by a worker thread
// into a recording of what it would show (a HeldReport); the committing
// thread takes the recordings in order and commits them into the real
// console and logs, and writes back. So what the run shows and writes, and
// where a condition that ends it stops it, are those of one file after
// another.
//
// How far the workers go ahead of the commits is bounded by a memory budget,
// not by a count of files: a worker takes the next file as soon as the
// budget holds room for it (about four times its size while it is walked,
// then its repaired copy and the bytes it read), so that files after a long
// one are read and walked while it is. A file that does not fit waits until
// it is the next to commit, and is then audited beyond the budget, as a run
// of one file at a time would audit it; so does a recording that outgrows
// the budget (see HeldReport).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/directory.h"
#include "seqaudit/held_report.h"
#include "seqaudit/memory_budget.h"
#include "seqaudit/report_hand_over.h"

namespace seqaudit {

// A file to audit: the directory it is in, and its name there.
struct PoolFile {
  const host::Directory* dir;
  std::string name;
};

// A file audited ahead of its commit: the recording of its findings, and
// where its walk and its commit meet.
struct AuditAhead {
  AuditAhead(MemoryBudget& budget, const std::atomic<bool>& cancelled)
      : hand_over(cancelled), recording(budget, nullptr, false, &hand_over) {}
  ReportHandOver hand_over;
  HeldReport recording;
};

// Audits `files`, `jobs` at a time, reading each with the size limit
// `limit`, and calls `commit` for each in their order (by its index) with
// its audit ahead, whose hand_over.await gives the audit; null when
// memory ran out before the audit could begin. When `commit` throws (the run
// ends), the files after it have written nothing: the walks under way are
// cancelled and every worker has ended before the exception goes on. Ends
// the run (RunEnded) with "Couldn't start N jobs" when the threads cannot be
// started.
void audit_in_order(const std::vector<PoolFile>& files, unsigned jobs, std::size_t limit, MemoryBudget& budget,
                    const std::function<void(std::size_t, AuditAhead*)>& commit);

}  // namespace seqaudit
