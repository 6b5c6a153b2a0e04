/*
 * Tests whether standard output is a terminal, not a pipe or file.
 */
#include "console.h"

#include <unistd.h>

namespace host {

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace host
