// The library's side of its environment: every call that reaches out of the
// arithmetic goes through one of these, to what the program set or to the
// default.
#pragma once

#include <cstddef>
#include <string>

namespace arith::environment {

[[noreturn]] void end_program(int status);
[[noreturn]] void abort_program();
void show_progress(const char* line);
void clear_progress();
bool stop_requested();
int random15();
bool read_table(const char* name, std::size_t size, std::string& bytes);
bool write_table(const char* name, const std::string& bytes);

}  // namespace arith::environment
