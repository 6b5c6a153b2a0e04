/*
 * Splits a directory listing into sequence files and the rest, and makes names printable. The path
 * overload opens the directory and passes it to the other. Failure to open or list gives nullopt,
 * no sequence files an empty vector.
 */
#include "audit/sequence_files.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "host/directory_listing.h"

namespace audit {

bool is_sequence_file_name(const std::string& name) {
  constexpr std::size_t kExtension = 4;
  // The length test comes first: for a shorter name the subtraction would wrap and substr would
  // throw.
  return name.size() > kExtension && name[0] != '.' &&
         host::same_ignoring_case(name.substr(name.size() - kExtension), ".alq");
}

std::string printable_name(const std::string& name) {
  // Nearly every name is printable as it is: shown as it is, in one copy.
  if (std::all_of(name.begin(), name.end(), [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c != 0x7F;
      }))
    return name;
  std::string shown;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) {
      shown += ch;
      continue;
    }
    // Backslash, x, two hex digits and the closing null: a tab becomes \x09.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    shown += escaped;
  }
  return shown;
}

std::optional<std::vector<std::string>> sequence_files(const std::string& dir) {
  std::optional<host::Directory> opened = host::Directory::open(dir);
  if (!opened) return std::nullopt;
  return sequence_files(*opened);
}

std::optional<std::vector<std::string>> sequence_files(const host::Directory& dir, std::vector<std::string>* others) {
  std::vector<std::string> names;
  if (!host::regular_files(dir, names)) return std::nullopt;
  const auto rest = std::stable_partition(names.begin(), names.end(), is_sequence_file_name);
  // Moved out before the erase destroys them; they stay in listing order, as only names is sorted.
  if (others != nullptr) others->assign(std::make_move_iterator(rest), std::make_move_iterator(names.end()));
  names.erase(rest, names.end());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace audit
