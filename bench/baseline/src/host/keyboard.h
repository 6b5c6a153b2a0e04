// The keyboard: a test whether a key is waiting, which never blocks, and a
// read of one key without echo. Only standard input that is a terminal of
// which the program is in the foreground has keys; anything else (a pipe, a
// file, /dev/null, a program started in the background) reports none and the
// terminal is never touched.
//
// On first use the terminal is switched to unbuffered input without echo,
// and it is switched back however the program ends: at exit, and on the
// terminating signals (the signal then goes on to end the program as it
// would have). A stop (Ctrl-Z) gives the terminal back as it was and a
// continue in the foreground takes it again.
#pragma once

namespace host {

inline constexpr int kEscapeKey = 27;

// True when a key is waiting.
bool key_waiting();

// The waiting key as its byte code, consumed. Waits for one when none is
// waiting; returns -1 when there is no keyboard.
int read_key();

// Gives the terminal back as it was before the keyboard took it, if it did;
// safe to call from a signal handler and from an abnormal end.
void restore_terminal();

// Tests take the keys from `waiting` and `read` instead of the terminal
// until reset.
void set_key_source(bool (*waiting)(), int (*read)());
void reset_key_source();

}  // namespace host
