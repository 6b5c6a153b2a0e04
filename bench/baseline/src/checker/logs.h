// The two logs of a run, in the working directory: the check log, one line
// per repair or finding, and the run log, the name of every file visited.
// Each line is on disk before the program goes on; when one cannot be
// written the program ends at once, so that no repair is ever written back
// without its line in the check log.
#pragma once

#include <string>

namespace checker {

inline constexpr const char* kCheckLog = "checklog.txt";
inline constexpr const char* kRunLog = "deb.txt";

// Appends `line` (ending in "\n") to the check log.
void log_finding(const std::string& line);

// Appends the file name and a line end to the run log.
void log_visit(const std::string& file_name);

}  // namespace checker
