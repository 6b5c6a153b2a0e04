/*
 * Sends each finding to the console first and then to the check log. Once begin() has made the
 * Progress, console output goes through it; term() and end() use it unchecked, so begin() must
 * come before them.
 */
#include "seqaudit/audit_report.h"

#include <cstdio>
#include <utility>

#include "audit/sequence_files.h"
#include "audit/start_number.h"
#include "seqaudit/run_end.h"

namespace seqaudit {
using audit::Finding;
using audit::base_name;
using audit::console_text;
using audit::log_line;
using audit::printable_name;

// name_ is computed from file_name_, which works because file_name_ is declared first and so
// already holds the moved string.
AuditReport::AuditReport(std::string file_name, bool terminal, Logs& logs)
    : file_name_(std::move(file_name)), name_(base_name(file_name_)), terminal_(terminal), logs_(logs) {}

void AuditReport::begin(const std::string& start) { progress_.emplace(start, terminal_); }

void AuditReport::term(int u) { progress_->term(u); }

void AuditReport::finding(const Finding& finding) {
  if (!shown_and_logged(finding)) end_at_unwritable(kCheckLog);
}

bool AuditReport::shown_and_logged(const Finding& finding) {
  if (progress_) {
    progress_->message(console_text(finding));
  } else {
    // Before the walk begins there is no progress line: the file is named.
    std::fputs((printable_name(file_name_) + console_text(finding)).c_str(), stdout);
  }
  return logs_.try_log_finding(log_line(name_, finding));
}

void AuditReport::end() { progress_->finish(); }

}  // namespace seqaudit
