#include "console.h"

#include <unistd.h>

namespace host {

// Asked once: what standard output is does not change during a run, and a
// run over thousands of small files asked the kernel for every one of them.
bool stdout_is_terminal() {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

bool stderr_is_terminal() {
  static const bool terminal = isatty(STDERR_FILENO) == 1;
  return terminal;
}

}  // namespace host
