// The host layer as the arithmetic library's environment. Every program
// hands it to the library first thing:
//   arith::set_environment(host::library_environment());
// and may replace a part of it (where progress goes, what asks to stop)
// before it does.
#pragma once

#include "arith.h"
#include "host/fatal.h"
#include "host/keyboard.h"
#include "host/prime_table_file.h"
#include "host/random_source.h"

namespace host {

inline arith::Environment library_environment() {
  arith::Environment e;
  e.end_program = fatal_exit;
  e.abort_program = abort_program;
  // Progress keeps the library's own way: standard output, line by line in
  // place.
  e.stop_requested = escape_pressed;
  e.random15 = random15;
  e.read_table = read_prime_table_file;
  e.write_table = write_prime_table_file;
  return e;
}

}  // namespace host
