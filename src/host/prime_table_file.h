// Where the programs find the prime table file, and how they write it.
#pragma once

#include <cstddef>
#include <string>

#include "host/directory.h"

namespace host {

// The first `size` bytes (fewer when it is shorter) of the first file named
// `name`, in any case, found in "./", "../", "../../", "/BIN/",
// "C:/USERS/KV/ARITH16/" and the directory of the running program, in this
// order. A directory whose file cannot be read is passed over; the file may
// be a link. False when none is found.
bool read_prime_table_file(const char* name, std::size_t size, std::string& bytes);
// The same with the relative prefixes ("./", "../", ... and the two old
// machines' directories, which are relative on this host) relative to `dir`.
bool read_prime_table_file(const Directory& dir, const char* name, std::size_t size, std::string& bytes);

// Replaces or creates `name` in the working directory with `bytes`, whole or
// not at all.
bool write_prime_table_file(const char* name, const std::string& bytes);

}  // namespace host
