// A request to stop by signal (SIGINT, SIGTERM, SIGHUP) taken as a request,
// not as the end: the program notes it, finishes what must not be lost, and
// then ends as the signal would have ended it.
#pragma once

namespace host {

// From now on the three signals are noted instead of ending the program. A
// signal the program was started with ignored (nohup) stays ignored.
void catch_stop_signals();

// The first of the signals caught so far, 0 when none.
int stop_signal();

// Ends the program by `signal` with its default action, so that whoever
// started it sees it ended by that signal (a shell reports 128 + its
// number); standard output is flushed and the terminal given back first.
[[noreturn]] void end_by_signal(int signal);

}  // namespace host
