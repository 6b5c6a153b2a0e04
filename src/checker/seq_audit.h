// Verification and repair of one sequence file: the walk over its image, with
// the file loaded before and the repaired image written back after.
#pragma once

#include <optional>
#include <string>

#include "checker/report.h"
#include "checker/walk.h"

namespace checker {

// Audits the sequence file `file_name` (a name in the working directory)
// with findings and progress going to `report`, and writes the repaired image
// back when the walk says so and `write_back` allows it. No outcome when the
// name is no start number (reported as such, and nothing else is done). Ends
// the program when the file cannot be read or written back, or is too large.
std::optional<WalkOutcome> audit_file(const std::string& file_name, Report& report, bool write_back = true,
                                      TermObserver* observer = nullptr);

// seqaudit's audit of `fileName`: the console and the check log as its
// report. Ends the program also when a log line cannot be written.
void seq_audit(const char* fileName);

}  // namespace checker
