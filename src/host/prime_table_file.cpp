#include "prime_table_file.h"

#include <array>
#include <optional>
#include <vector>

#include "host/directory_listing.h"
#include "host/file_reading.h"
#include "host/file_replacement.h"

namespace host {

namespace {

// A prefix is joined to the file name directly, so each ends in "/". The
// last two are directories of the machines the table was first kept on; they
// cost one failed lookup each elsewhere.
constexpr std::array<const char*, 5> kSearchPrefixes = {"./", "../", "../../", "/BIN/",
                                                        "C:/USERS/KV/ARITH16/"};

}  // namespace

bool read_prime_table_file(const char* name, std::size_t size, std::string& bytes) {
  return read_prime_table_file(Directory::working(), name, size, bytes);
}

bool read_prime_table_file(const Directory& dir, const char* name, std::size_t size, std::string& bytes) {
  std::vector<std::string> prefixes(kSearchPrefixes.begin(), kSearchPrefixes.end());
  // Installed, the table sits beside the program, wherever it is run from.
  std::string own = program_directory();
  if (!own.empty()) prefixes.push_back(own);

  for (const std::string& prefix : prefixes) {
    std::optional<std::string> path = find_ignoring_case(dir, prefix, name);
    if (!path) continue;
    // A table may well be a link to one kept elsewhere.
    if (read_regular_file(dir, *path, size, bytes, true) != ReadResult::cannot_open) return true;
  }
  return false;
}

bool write_prime_table_file(const char* name, const std::string& bytes) {
  return write_file_atomically(name, bytes, false);
}

}  // namespace host
