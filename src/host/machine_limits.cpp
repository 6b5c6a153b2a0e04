/*
 * Asks the system for memory bounds in bytes, giving no value when a query fails or sets no bound.
 */
#include "host/machine_limits.h"

#include <sys/resource.h>
#include <unistd.h>

namespace host {

std::optional<std::size_t> physical_memory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure, which the casts below would turn into a huge size.
  if (pages <= 0 || page <= 0) return std::nullopt;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
}

std::optional<std::size_t> address_space_limit() {
  struct rlimit space;
  if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(space.rlim_cur);
}

}  // namespace host
