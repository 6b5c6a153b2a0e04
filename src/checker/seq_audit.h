// Verification and repair of one sequence file: the walk over its image, with
// the file loaded before and the repaired image written back after.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "checker/report.h"
#include "checker/sequence_file.h"
#include "checker/walk.h"
#include "host/files.h"

namespace checker {

// A file of this many bytes or more is not audited: the limit of the file
// format, unless it is lifted.
inline std::size_t audit_size_limit(bool lifted) { return lifted ? kNoSizeLimitBytes : 2 * kImageWords; }

// One file audited in memory: what was found, and what is to be written.
struct FileAudit {
  enum class Read { skipped, cannot_open, too_large, walked, out_of_memory };
  Read read = Read::skipped;
  std::optional<WalkOutcome> outcome;  // walked only
  std::string repaired;                // the file's new bytes, when the outcome says to write them
  // With `repaired`: the bytes the walk read, which the file must still hold
  // for the repair to replace it.
  std::string read_bytes;
};

// Reads the sequence file `file_name` (a name in the working directory) and
// walks it, with findings and progress going to `report`; writes nothing and
// never ends the program. A name that is no start number is reported as
// such and the file is not opened (skipped); a file of `limit` bytes or more
// is too_large; memory that runs out during the audit makes it
// out_of_memory. `path`, when given, is where the file is read instead:
// the file of that name in another directory.
FileAudit audit_in_memory(const std::string& file_name, Report& report, std::size_t limit,
                          TermObserver* observer = nullptr, const std::string& path = "");

// Settles an audit's reading as the run goes on from it: ends the program
// with its message when the file could not be read, was too large (`limit`
// as given to audit_in_memory) or could not be held in memory.
void settle(const std::string& file_name, const FileAudit& audit, std::size_t limit);

// Puts the repaired file of a walked audit in place, only while the file
// still holds the bytes the walk read; `before_rename` as for
// host::replace_if_unchanged.
host::ReplaceResult write_back(const std::string& file_name, const FileAudit& audit,
                               const std::function<bool()>& before_rename = {});

// The ends of a run at a file: its repair could not be written ("Couldn't
// write NAME"; the file is as it was), or memory ran out while it was
// audited ("Out of memory while auditing NAME").
[[noreturn]] void end_at_unwritable(const std::string& file_name);
[[noreturn]] void end_out_of_memory(const std::string& file_name);

// audit_in_memory and settle in one, within the format's limit, then the
// write-back when `write_back` allows it; a file found changed by then is
// left as it is and reported as a file_changed finding. No outcome when the
// name is no start number.
std::optional<WalkOutcome> audit_file(const std::string& file_name, Report& report, bool write_back = true,
                                      TermObserver* observer = nullptr);

// seqaudit's audit of `fileName`: the console and the check log as its
// report. Ends the program also when a log line cannot be written.
void seq_audit(const char* fileName);

}  // namespace checker
