// The time of day as the system tells it.
#pragma once

#include <string>

namespace host {

// The time now in UTC, written as `format` asks (strftime's conversions);
// at most 63 characters.
std::string utc_now(const char* format);

}  // namespace host
