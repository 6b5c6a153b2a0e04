// The console: whether standard output or standard error is a terminal, on
// which progress is shown by rewriting the current line in place.
#pragma once

namespace host {

bool stdout_is_terminal();
bool stderr_is_terminal();

}  // namespace host
