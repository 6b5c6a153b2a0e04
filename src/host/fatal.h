// Ending the program early. Both flush standard output first, so that the
// message printed just before the end is never lost in a buffer. Below a
// program's main only the command line's ends (command_line.h) and the
// library's fatal conditions, through its environment, call them; the rest
// returns to main.
#pragma once

namespace host {

// Ends the program with `status`, running exit handlers (so a terminal put into
// raw mode is restored); with 1 instead when standard output could not be
// written (checked_exit_status).
[[noreturn]] void fatal_exit(int status);

// Abnormal termination with status 3: no exit handlers run.
[[noreturn]] void abort_program();

}  // namespace host
