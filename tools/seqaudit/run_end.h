// How a run of seqaudit ends early: what ends it is said on standard output
// where it is found, and RunEnded then carries the end up to the run, which
// returns status 1. Every end of a run but the prime table's and the
// directory lock's own messages is said here.
#pragma once

#include <string>

namespace seqaudit {

// Thrown where a run cannot go on, once what ends it has been said; the run
// ends with status 1 where it is caught, in the run itself.
struct RunEnded {};

// Says that a line of `log` (or the file `name`) could not be written, and
// ends the run.
[[noreturn]] void end_at_unwritable(const std::string& name);

// Says that memory ran out while `file_name` was audited, and ends the run.
[[noreturn]] void end_out_of_memory(const std::string& file_name);

// Says that the directory shown as `shown` could not be read, and ends the
// run.
[[noreturn]] void end_at_unreadable_directory(const std::string& shown);

}  // namespace seqaudit
