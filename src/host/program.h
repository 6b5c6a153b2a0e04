// What every program of the system does first and last, so that all of them
// meet a file-size limit and an output that cannot be written alike.
#pragma once

#include <string>

namespace host {

// Called first thing by a program's main, with the program's name as its
// messages give it. From then on a write past the file-size limit (ulimit -f)
// fails as a write to a full disk does, and is reported by the program's own
// message for a file it could not write; by default the signal of that limit
// would end the program on the spot, a temporary file left behind. So does a
// write to a pipe whose reader has gone (SIGPIPE ignored): a write error.
void start_program(const char* name);

// The status to end the program with: `status`, or 1 when not all of
// standard output could be written (a full disk, a pipe whose reader has gone
// while the pipe's signal is ignored), after "NAME: write error on standard
// output" on standard error. Flushes standard output; every end of a program
// goes through here.
int checked_exit_status(int status);

// Names the file the program is reading now (empty: none), for the message
// of a run that memory runs out in.
void now_reading(const std::string& name);
// For a program's main that caught std::bad_alloc: says "NAME: out of
// memory while reading FILE" on standard error (without the file when none
// is being read) and returns the status to end with, 1. Nothing is
// allocated on the way, and a program that writes its files only whole
// has nothing half-written then.
int out_of_memory_status();

// How many files the process may have open at once (ulimit -n).
long open_files_limit();

}  // namespace host
