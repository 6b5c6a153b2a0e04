/*
 * Lets a walk and its commit meet over one mutex and condition variable: the walk closes with its
 * audit, or first asks for the report, which await hands over before waiting again for the close.
 */
#include "seqaudit/report_hand_over.h"

#include <utility>

#include "seqaudit/run_end.h"

namespace seqaudit {
using audit::FileAudit;

AuditReport& ReportHandOver::wait_for_report() {
  std::unique_lock<std::mutex> hold(mutex_);
  wants_report_ = true;
  changed_.notify_all();
  changed_.wait(hold, [&] { return handed_ != nullptr || cancelled(); });
  if (handed_ == nullptr) throw AuditCancelled{};
  return *handed_;
}

void ReportHandOver::close(FileAudit audit) {
  // Told while the lock is held: once the committing side has seen the
  // audit closed, the hand-over may be gone.
  const std::lock_guard<std::mutex> hold(mutex_);
  audit_ = std::move(audit);
  closed_ = true;
  changed_.notify_all();
}

void ReportHandOver::close_ending_run() {
  const std::lock_guard<std::mutex> hold(mutex_);
  ends_run_ = true;
  closed_ = true;
  changed_.notify_all();
}

FileAudit ReportHandOver::await(AuditReport& to) {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return closed_ || wants_report_; });
  if (!closed_) {
    handed_ = &to;
    changed_.notify_all();
    changed_.wait(hold, [&] { return closed_; });
  }
  if (ends_run_) throw RunEnded{};
  // Moved out, so the audit can be fetched only once.
  return std::move(audit_);
}

void ReportHandOver::wake_cancelled() {
  // The cancelled flag lies outside this mutex; taking it here keeps the notification from falling
  // between a waiter's check and its sleep, where it would be lost.
  const std::lock_guard<std::mutex> hold(mutex_);
  changed_.notify_all();
}

}  // namespace seqaudit
