// One sequence file audited in memory: read, walked, and its repair made
// ready; and the repair put in place only while the file is as it was read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "audit/report.h"
#include "audit/sequence_file.h"
#include "audit/walk.h"
#include "host/directory.h"
#include "host/file_replacement.h"

namespace audit {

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

// Reads the sequence file `file_name` of the directory `dir` and walks it,
// with findings and progress going to `report`; writes nothing. A name
// that is no start number is reported as such and the file is not opened
// (skipped); a file of `limit` bytes or more is too_large; memory that runs
// out during the audit makes it out_of_memory.
FileAudit audit_in_memory(const host::Directory& dir, const std::string& file_name, Report& report,
                          std::size_t limit, TermObserver* observer = nullptr);

// Puts the repaired file of a walked audit in place, only while the file
// still holds the bytes the walk read; `before_rename` as for
// host::replace_if_unchanged.
host::ReplaceResult write_back(const host::Directory& dir, const std::string& file_name, const FileAudit& audit,
                               const std::function<bool()>& before_rename = {});

}  // namespace audit
