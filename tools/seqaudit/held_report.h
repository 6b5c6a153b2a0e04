// The findings of one file's walk, held until the file is committed: only
// then is it known whether the repair they describe is put in place, or the
// file was changed by another program meanwhile and they are not to be shown
// at all. Only what the commit shows is held (each finding, the start number
// and the last term); a term's progress is not.
//
// What is held is charged to a memory budget. A recording that would pass
// it is shown as it goes on instead, as soon as its file is the one being
// committed: at once in a run of one file at a time, where the walk's report
// is at hand; under -j the walking thread waits until the committing thread
// hands it the report, and then shows the findings itself while that thread
// waits for the walk to end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audit/report.h"
#include "seqaudit/audit_report.h"
#include "seqaudit/memory_budget.h"
#include "audit/file_audit.h"

namespace checker {

// Thrown out of a walk whose run has ended meanwhile: what it would find is
// not wanted any more.
struct AuditCancelled {};

class HeldReport : public Report {
 public:
  // `live`: the report the file is committed to, in a run of one file at a
  // time, which shows the walk's progress as it goes (null under -j); with
  // `stream` set the findings go straight to it, nothing being held.
  // `cancelled`, under -j: once it is set, the walk ends at its next term
  // with AuditCancelled.
  HeldReport(MemoryBudget& budget, AuditReport* live, bool stream = false,
             const std::atomic<bool>* cancelled = nullptr);
  // Gives back to the budget all that was charged to the recording.
  ~HeldReport() override;
  HeldReport(const HeldReport&) = delete;
  HeldReport& operator=(const HeldReport&) = delete;

  void begin(const std::string& start) override;
  void term(int u) override;
  void finding(const Finding& finding) override;
  void end() override;

  // Bytes taken from the budget for the file itself, given back with the
  // recording; `refund` gives part of them back at once.
  void charge(std::size_t bytes) { charged_ += bytes; }
  void refund(std::size_t bytes);

  // Under -j, on the walking side: the audit is over; or, with the findings
  // shown as they came, a log line could not be written and the run ends
  // (what ends it has been said).
  void close(FileAudit audit);
  void close_ending_run();
  // Under -j, on the committing side: waits for the audit to be closed and
  // returns it. When the recording outgrows the budget first, the walk goes
  // on showing its findings in `to`, which then must not be touched by the
  // caller until this returns. Ends the run (RunEnded) when the walk did.
  FileAudit await(AuditReport& to);
  // The run ended: a walk waiting to be handed the report stops waiting.
  void wake_cancelled();

  // What is held and not yet shown, shown in `to`, and the closing line
  // when the walk is over; false, with the program going on, when a log
  // line could not be written (what was shown stays shown).
  bool show(AuditReport& to);
  // Instead of the findings still held: the line that tells the file was
  // found changed, and the closing line.
  void show_changed(AuditReport& to);

 private:
  struct Held {
    FindingKind kind;
    std::uint8_t limbs;  // of the factor in the limb store; 0 when none
    arith::uint prime;
    int term;
  };
  void hold(const Finding& finding);
  // The findings held so far shown, and those to come shown as they come.
  void start_streaming();
  bool show_findings(AuditReport& to);
  bool cancelled() const;
  void begin_in(AuditReport& to);

  MemoryBudget& budget_;
  AuditReport* live_;
  AuditReport* stream_ = nullptr;  // where findings go once nothing more is held
  std::size_t charged_ = 0;
  std::size_t unused_ = 0;  // of what was charged, the part no finding holds yet

  std::string start_;
  bool begun_ = false;        // the walk began (there is a start number)
  bool begun_in_to_ = false;  // ... and the report shown in was told so
  bool ended_ = false;
  bool closed_line_shown_ = false;
  int last_term_ = 0;
  // Vectors, which allocate nothing while empty: most files have no finding
  // and wait for their commit with the recording only.
  std::vector<Held> held_;
  std::vector<arith::word> limbs_;  // the factors of the findings held, one after the other
  std::size_t shown_ = 0;           // findings of held_ shown so far
  std::size_t limbs_shown_ = 0;     // ... and their limbs

  // Under -j, between the walking thread and the committing one.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool wants_report_ = false;
  AuditReport* handed_ = nullptr;
  bool closed_ = false;
  bool ends_run_ = false;
  FileAudit audit_;
  const std::atomic<bool>* cancelled_;
};

}  // namespace checker
