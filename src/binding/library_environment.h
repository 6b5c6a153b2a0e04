// The host layer as the arithmetic library's environment, above both: the
// library knows nothing of the host, the host nothing of the library. Every
// program hands it to the library first thing:
//   arith::set_environment(binding::library_environment());
// and may replace a part of it (where progress goes, what asks to stop)
// before it does.
#pragma once

#include "arith.h"
#include "host/fatal.h"
#include "host/keyboard.h"
#include "host/prime_table_file.h"
#include "host/random_source.h"

namespace binding {

inline arith::Environment library_environment() {
  arith::Environment e;
  e.end_program = host::fatal_exit;
  e.abort_program = host::abort_program;
  // Progress keeps the library's own way: standard output, line by line in
  // place.
  e.stop_requested = host::escape_pressed;
  e.random15 = host::random15;
  e.read_table = host::read_prime_table_file;
  e.write_table = host::write_prime_table_file;
  return e;
}

}  // namespace binding
