// seqgen's console: the user's request to stop, the progress line on
// standard error, and the messages on standard output in whole lines.
#pragma once

#include <string>

#include "arith.h"

namespace seqgen {

// ESC on the terminal, or one of the stop signals: asks the keyboard and
// the signals, on the one thread that may read the keyboard. Once made, the
// request stands.
bool poll_stop_request();

// Whether the request was made, as poll_stop_request last found it; safe
// on every thread.
bool stop_requested();

// The progress line shows `text` from now on (drawn at most ten times a
// second, and only when standard error is a terminal).
void show_progress(const std::string& text);

// Takes the progress line off the screen.
void clear_progress();

// Prints `lines` (whole lines) on standard output at once, the progress line
// taken away first; lines printed from several threads never mix.
void print_lines(const std::string& lines);

// The progress of the one term being factored: its index and size, then
// what the factoring method reports.
void show_term(int term, const arith::word* n);
void show_method(const char* line);
void show_factoring(void*, const arith::FactorProgress& now);

}  // namespace seqgen
