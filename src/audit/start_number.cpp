/*
 * Tells whether a base name is a usable start number, and converts it only once that holds.
 */
#include "audit/start_number.h"

#include <algorithm>

namespace audit {

std::string base_name(const std::string& file_name) { return file_name.substr(0, file_name.find('.')); }

bool is_start_number(const std::string& base) {
  if (base.empty() || base.size() > kMaxStartDigits) return false;
  if (!std::all_of(base.begin(), base.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::size_t first = base.find_first_not_of('0');
  if (first == std::string::npos) return false;
  // Refuses 1 with any leading zeros: 001 has its first nonzero digit last, while 010 passes.
  return !(first == base.size() - 1 && base[first] == '1');
}

bool start_number(const std::string& base, arith::word* start) {
  if (!is_start_number(base)) return false;
  arith::string_to_number(base.c_str(), 10, start);
  return true;
}

}  // namespace audit
