#include "fatal.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace host {

void fatal_exit(int status) {
  std::fflush(stdout);
  std::exit(status);
}

void abort_program() {
  std::fflush(stdout);
  _exit(3);
}

}  // namespace host
