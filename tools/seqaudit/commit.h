// The end of one file's audit in a run of seqaudit: its findings shown and
// logged, and its repair put in place, in that order and as one step for
// every other program that replaces sequence files the same way. A repair
// is renamed into place only while the file still holds the bytes the walk
// read, with the file locked, and only once its lines are in the check log
// and on disk; a file that another program changed meanwhile is left as
// that program wrote it, and one line says so instead of its findings.
#pragma once

#include <cstddef>
#include <string>

#include "audit/file_audit.h"
#include "seqaudit/audit_report.h"
#include "seqaudit/held_report.h"
#include "seqaudit/logs.h"

namespace seqaudit {
using audit::FileAudit;

enum class Committed {
  as_audited,  // shown and logged; nothing was to be written, or the repair is in place
  changed,     // the repair was not written: the file had changed since it was read
};

// Commits the audit of `file_name` of `dir`, whose findings `held` holds, to `report`
// (whose file it is); the repair is written when `write_back` allows it.
// Ends the run (RunEnded) when the file could not be read, was too large
// (`limit` as given to audit_in_memory) or could not be held in memory, and
// when the repair or a log line cannot be written.
Committed commit_audit(const host::Directory& dir, const std::string& file_name, const FileAudit& audit,
                       HeldReport& held, AuditReport& report, Logs& logs, bool write_back, std::size_t limit);

}  // namespace seqaudit
