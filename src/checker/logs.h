// The two logs of a run, in the working directory: the check log, one line
// per repair or finding, and the run log, the name of every file visited.
// Each line is on disk before the program goes on; when one cannot be
// written the program ends at once, so that no repair is ever written back
// without its line in the check log.
// A log's last line that a full disk or a killed run cut short is finished
// before this run's first line.
#pragma once

#include <string>

namespace checker {

inline constexpr const char* kCheckLog = "checklog.txt";
inline constexpr const char* kRunLog = "deb.txt";

// Appends `line` (ending in "\n") to the check log.
void log_finding(const std::string& line);

// As log_finding, but a line that cannot be written is told by false, and
// the program goes on: for a caller that must undo something first.
bool try_log_finding(const std::string& line);

// Puts the check log's lines on disk (fdatasync), so that a repair renamed
// into place after this never outlives its lines in a power cut; false when
// that fails. Nothing to do in a dry run.
bool sync_check_log();

// Ends the program as a line of `log` that cannot be written does.
[[noreturn]] void end_at_unwritable_log(const char* log);

// Appends the file name and a line end to the run log.
void log_visit(const std::string& file_name);

// Closes the run log, kept open between visits, before the working directory
// changes and at the end of the run (the logs of the next directory are then
// looked at afresh); ends the program as a line that cannot
// be written does when the close fails.
void close_run_log();

// From now on no line is written to either log (a dry run); they are only
// counted.
void leave_logs_unwritten();

// The check-log lines of this run, written or not.
long findings_logged();

}  // namespace checker
