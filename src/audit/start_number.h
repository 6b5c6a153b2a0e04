// Which file names name a sequence: the base name, the text before the first
// ".", must be the start number in decimal.
#pragma once

#include <string>

#include "audit/limits.h"

namespace audit {

std::string base_name(const std::string& file_name);

// 1 to 236 decimal digits (leading zeros allowed) with a value of at least 2.
// 0 would never end the walk, 1 has no next term, and a name with letters
// would be audited against a number it does not name.
bool is_start_number(const std::string& base);

// start = the number that `base` names; false, and start untouched, when it
// is no start number.
bool start_number(const std::string& base, arith::word* start);

}  // namespace audit
