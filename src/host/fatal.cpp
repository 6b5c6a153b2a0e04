#include "fatal.h"

#include "keyboard.h"
#include "program.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace host {

void fatal_exit(int status) { std::exit(checked_exit_status(status)); }

void abort_program() {
  std::fflush(stdout);
  // No exit handler runs here, so the one that gives the terminal back is
  // called by hand.
  restore_terminal();
  _exit(3);
}

}  // namespace host
