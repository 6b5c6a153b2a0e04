#include "library/environment.h"

#include <cstdio>
#include <cstdlib>

#include "arith.h"

namespace arith {

namespace {

[[noreturn]] void exit_with(int status) {
  std::fflush(stdout);
  std::exit(status);
}

[[noreturn]] void quick_exit_3() {
  std::fflush(stdout);
  std::_Exit(3);
}

void progress_on_stdout(const char* line) {
  if (line != nullptr) {
    std::printf("%s", line);
  } else {
    std::printf("%35s", "");
  }
  std::printf("%c", 13);
  std::fflush(stdout);
}

bool never() { return false; }

int rand15() { return std::rand() & 0x7FFF; }

bool no_table(const char*, std::size_t, std::string&) { return false; }

bool no_table_written(const char*, const std::string&) { return false; }

constexpr Environment with_defaults(const Environment& e) {
  Environment d;
  d.end_program = e.end_program != nullptr ? e.end_program : exit_with;
  d.abort_program = e.abort_program != nullptr ? e.abort_program : quick_exit_3;
  d.progress = e.progress != nullptr ? e.progress : progress_on_stdout;
  d.stop_requested = e.stop_requested != nullptr ? e.stop_requested : never;
  d.random15 = e.random15 != nullptr ? e.random15 : rand15;
  d.read_table = e.read_table != nullptr ? e.read_table : no_table;
  d.write_table = e.write_table != nullptr ? e.write_table : no_table_written;
  return d;
}

// Set once before any other call and only read afterwards. Constant
// initialisation: a program may set it from a static initialiser of its own.
constinit Environment current = with_defaults(Environment{});

}  // namespace

void set_environment(const Environment& e) { current = with_defaults(e); }

namespace environment {

void end_program(int status) {
  current.end_program(status);
  // A hook that returned has broken its promise; the program ends all the same.
  exit_with(status);
}

void abort_program() {
  current.abort_program();
  quick_exit_3();
}

void show_progress(const char* line) { current.progress(line); }

void clear_progress() { current.progress(nullptr); }

bool stop_requested() { return current.stop_requested(); }

int random15() { return current.random15(); }

bool read_table(const char* name, std::size_t size, std::string& bytes) {
  return current.read_table(name, size, bytes);
}

bool write_table(const char* name, const std::string& bytes) { return current.write_table(name, bytes); }

}  // namespace environment

}  // namespace arith
