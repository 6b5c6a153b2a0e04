// Verification and repair of one sequence file: the walk over its image, with
// the file loaded before and the repaired image written back after.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "audit/report.h"
#include "audit/sequence_file.h"
#include "audit/walk.h"

namespace checker {

// A file of this many bytes or more is not audited: the limit of the file
// format, unless it is lifted.
inline std::size_t audit_size_limit(bool lifted) { return lifted ? kNoSizeLimitBytes : 2 * kImageWords; }

// One file audited in memory: what was found, and what is to be written.
struct FileAudit {
  enum class Read { skipped, cannot_open, too_large, walked };
  Read read = Read::skipped;
  std::optional<WalkOutcome> outcome;  // walked only
  std::string repaired;                // the file's new bytes, when the outcome says to write them
};

// Reads the sequence file `file_name` (a name in the working directory) and
// walks it, with findings and progress going to `report`; writes nothing and
// never ends the program. A name that is no start number is reported as
// such and the file is not opened (skipped); a file of `limit` bytes or more
// is too_large.
FileAudit audit_in_memory(const std::string& file_name, Report& report, std::size_t limit,
                          TermObserver* observer = nullptr);

// Settles an audit as the run goes on from it: ends the program with its
// message when the file could not be read or was too large (`limit` as
// given to audit_in_memory), and writes the repaired file back when there
// is one and `write_back` allows it, ending the program when that fails.
void settle(const std::string& file_name, const FileAudit& audit, bool write_back, std::size_t limit);

// audit_in_memory and settle in one, within the format's limit. No outcome
// when the name is no start number.
std::optional<WalkOutcome> audit_file(const std::string& file_name, Report& report, bool write_back = true,
                                      TermObserver* observer = nullptr);

// seqaudit's audit of `fileName`: the console and the check log as its
// report. Ends the program also when a log line cannot be written.
void seq_audit(const char* fileName);

}  // namespace checker
