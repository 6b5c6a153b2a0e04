// The report of seqaudit itself: progress and findings on the console, every
// finding also as one line of the check log.
#pragma once

#include <optional>
#include <string>

#include "audit/report.h"
#include "seqaudit/logs.h"
#include "seqaudit/progress.h"

namespace seqaudit {
using audit::Finding;
using audit::Report;

class AuditReport : public Report {
 public:
  // `file_name` as found in the directory; `terminal`: whether the console
  // shows progress in place; `logs`: where its findings are logged.
  AuditReport(std::string file_name, bool terminal, Logs& logs);

  void begin(const std::string& start) override;
  void term(int u) override;
  // Shown and logged together, so that neither is ever without the other.
  // A log line that cannot be written ends the run.
  void finding(const Finding& finding) override;
  void end() override;

  // As finding(), but a log line that cannot be written is told by false
  // (the console line is out then) and the run goes on.
  bool shown_and_logged(const Finding& finding);

 private:
  std::string file_name_;
  std::string name_;
  bool terminal_;
  Logs& logs_;
  std::optional<Progress> progress_;
};

}  // namespace seqaudit
