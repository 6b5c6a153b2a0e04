// A run of seqaudit: the directories in order, in each the prime table, the
// directory lock, the leftovers of killed runs, then every sequence file
// with its run-log line, its audit and its commit. The run owns its logs,
// its tally and the directory being audited; it never ends the process and
// never changes the working directory, so that runs on other threads, or in
// a larger program, do not disturb it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audit/file_audit.h"
#include "host/directory.h"
#include "seqaudit/audit_report.h"
#include "seqaudit/held_report.h"
#include "seqaudit/logs.h"
#include "seqaudit/memory_budget.h"
#include "seqaudit/run_options.h"

namespace seqaudit {
using audit::FileAudit;

class Run {
 public:
  explicit Run(RunOptions options);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Audits what the options ask for and returns the exit status: 0; 2 for
  // a dry run that would log something; 1 for a run that ended early, what
  // ended it having been said on standard output.
  int run();

  // What the run did with the files, as one line: for the terminal's
  // standard error, standard output being the record of the run.
  std::string summary() const;

 private:
  struct Tally {
    long audited = 0;
    long repaired = 0;
    long left = 0;  // not written back because a factor could not be found
    long skipped = 0;
  };
  struct Directory;

  void audit_one_at_a_time(std::vector<Directory>& dirs);
  void audit_in_groups(std::vector<Directory>& dirs);
  void enter(Directory& dir);
  void commit(const host::Directory& dir, const std::string& file, const FileAudit& audited, HeldReport& held,
              AuditReport& report);

  RunOptions options_;
  std::size_t limit_;
  bool terminal_;
  // With more than one directory named, each directory's lines follow a
  // line with its name, as ls lists several directories.
  bool headed_;
  bool first_heading_ = true;
  Logs logs_;
  MemoryBudget budget_;
  Tally tally_;
  // The lock of the directory being audited, given up when the run goes on
  // to the next or ends.
  std::optional<host::Directory> lock_;
};

}  // namespace seqaudit
