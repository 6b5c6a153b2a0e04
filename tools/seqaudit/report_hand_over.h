// Under -j, the meeting of the thread that walks a file and the one that
// commits it. The committing thread waits here for the audit to end; a walk
// whose recording has outgrown the memory budget waits here instead for
// the committing thread to reach its file and hand it the file's report,
// and then shows its findings in that report itself while the committing
// thread waits for the walk to end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "audit/file_audit.h"
#include "seqaudit/audit_report.h"

namespace seqaudit {
using audit::FileAudit;

// Thrown out of a walk whose run has ended meanwhile: what it would find is
// not wanted any more.
struct AuditCancelled {};

class ReportHandOver {
 public:
  // Once `cancelled` is set, the walk ends at its next term.
  explicit ReportHandOver(const std::atomic<bool>& cancelled) : cancelled_(cancelled) {}
  ReportHandOver(const ReportHandOver&) = delete;
  ReportHandOver& operator=(const ReportHandOver&) = delete;

  // On the walking side. Whether the run has ended meanwhile.
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // Waits until the committing side hands over the report of the file;
  // AuditCancelled when the run ends first.
  AuditReport& wait_for_report();
  // The audit is over; or, with the findings shown as they came, a log line
  // could not be written and the run ends (what ends it has been said).
  void close(FileAudit audit);
  void close_ending_run();

  // On the committing side: waits for the audit to be closed and returns
  // it. When the walk asks for the report first, it is handed `to`, which
  // the caller then must not touch until this returns. Ends the run
  // (RunEnded) when the walk did.
  FileAudit await(AuditReport& to);
  // The run ended: a walk waiting to be handed the report stops waiting.
  void wake_cancelled();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool wants_report_ = false;
  AuditReport* handed_ = nullptr;
  bool closed_ = false;
  bool ends_run_ = false;
  FileAudit audit_;
  const std::atomic<bool>& cancelled_;
};

}  // namespace seqaudit
