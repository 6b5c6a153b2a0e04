/*
 * Formats the system time through a fixed buffer; strftime returns 0 when the text does not fit,
 * which gives an empty string.
 */
#include "host/clock.h"

#include <ctime>

namespace host {

std::string utc_now(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, format, &utc);
  return std::string(text, length);
}

}  // namespace host
