// The findings of one file's walk, held until the file is committed: only
// then is it known whether the repair they describe is put in place, or the
// file was changed by another program meanwhile and they are not to be shown
// at all. Only what the commit shows is held (each finding, the start number
// and the last term); a term's progress is not.
//
// What is held is charged to a memory budget. A recording that would pass
// it is shown as it goes on instead, as soon as its file is the one being
// committed: at once in a run of one file at a time, where the walk's report
// is at hand; under -j once the committing thread hands the report over
// (ReportHandOver).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audit/report.h"
#include "seqaudit/audit_report.h"
#include "seqaudit/memory_budget.h"
#include "seqaudit/report_hand_over.h"

namespace seqaudit {
using audit::Finding;
using audit::FindingKind;
using audit::Report;

class HeldReport : public Report {
 public:
  // `live`: the report the file is committed to, in a run of one file at a
  // time, which shows the walk's progress as it goes (null under -j); with
  // `stream` set the findings go straight to it, nothing being held.
  // `hand_over`, under -j: where the report is found once the findings
  // cannot be held, and whether the run has ended (the walk then ends at
  // its next term with AuditCancelled).
  HeldReport(MemoryBudget& budget, AuditReport* live, bool stream = false, ReportHandOver* hand_over = nullptr);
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

  ReportHandOver* hand_over_;
};

}  // namespace seqaudit
