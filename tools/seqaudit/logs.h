// The two logs of a run in the directory being audited: the check log, one
// line per repair or finding, and the run log, the name of every file
// visited. The check-log lines of one file are gathered and written with one
// write at its commit, and put on disk before a repair is renamed into
// place; a line that cannot be written ends the run, so that no repair is
// ever written back without its line in the check log. A log's last line
// that a full disk or a killed run cut short is finished before this run's
// first line.
#pragma once

#include <optional>
#include <string>

#include "host/directory.h"
#include "host/files.h"
#include "seqaudit/run_end.h"

namespace seqaudit {

inline constexpr const char* kCheckLog = "checklog.txt";
inline constexpr const char* kRunLog = "deb.txt";

class Logs {
 public:
  // `unwritten`: a dry run, whose lines are only counted.
  explicit Logs(bool unwritten = false) : unwritten_(unwritten) {}
  Logs(const Logs&) = delete;
  Logs& operator=(const Logs&) = delete;

  // From now on the lines go to the logs of `dir`, which must outlive this
  // or the next enter() or close(); the run log of the directory before is
  // closed, and the cut lines of the new ones will be finished afresh.
  void enter(const host::Directory& dir);

  // Adds `line` (ending in "\n") to the check-log lines of the file being
  // committed, which write_findings writes; false when lines written early,
  // to bound what is held, could not be written, and the run goes on: for
  // a caller that must undo something first.
  bool try_log_finding(const std::string& line);
  // As try_log_finding, but a line that cannot be written ends the run.
  void log_finding(const std::string& line);
  // Appends the lines gathered so far to the check log with one write (and
  // one open and close); false when that fails, the lines then dropped.
  bool write_findings();
  // write_findings, then the check log's lines on disk (fdatasync), so that
  // a repair renamed into place after this never outlives its lines in a
  // power cut; false when either fails. Nothing to do in a dry run.
  bool sync_check_log();

  // Appends the file name and a line end to the run log.
  void log_visit(const std::string& file_name);
  // Closes the run log, kept open between visits, and lets go of the
  // directory; ends the run when the close fails.
  void close();

  // The check-log lines of this run, written or not.
  long findings_logged() const { return findings_; }

 private:
  bool unwritten_;
  long findings_ = 0;
  const host::Directory* dir_ = nullptr;
  // Whether the check log of the directory has had its cut line finished:
  // once is enough, since a line this run cannot write ends it.
  bool check_log_finished_ = false;
  // The lines not yet written: those of the file being committed.
  std::string findings_unwritten_;
  // The run log takes a line for every file, so it stays open between them.
  std::optional<host::OpenLog> run_log_;
};

}  // namespace seqaudit
