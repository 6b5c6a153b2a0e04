/*
 * Splits the named directories into groups small enough to be open together, then reads each
 * group's listings and prime tables in parallel. Results keep the position of their directory, so
 * callers can match them by index whatever thread did the reading.
 */
#include "seqaudit/directory_groups.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "arith.h"
#include "audit/sequence_files.h"
#include "host/file_status.h"
#include "host/prime_table_file.h"
#include "host/program.h"

namespace seqaudit {
using audit::sequence_files;

std::size_t open_directories(unsigned jobs) {
  constexpr long kMost = 128;
  constexpr long kOthers = 32;
  // With a limit of 256 and 8 jobs this gives (256 - 32 - 8) / 2 = 108; a limit of 1024 gives 492,
  // cut to 128. A very low limit still yields 1.
  return static_cast<std::size_t>(std::clamp((host::open_files_limit() - kOthers - jobs) / 2, 1L, kMost));
}

std::optional<std::string> prime_table_of(const host::Directory& dir) {
  std::string table;
  if (!host::read_prime_table_file(dir, arith::kPrimeTableName, arith::kPrimeTableBytes, table)) return std::nullopt;
  return table;
}

std::vector<std::vector<std::size_t>> groups_of(const std::vector<std::string>& dirs, std::size_t most) {
  std::vector<std::vector<std::size_t>> groups(1);
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    if (groups.back().size() == most) {
      groups.emplace_back();
      seen.clear();
    }
    if (const auto id = host::path_identity(dirs[k])) {
      // Only a repeat within the current group splits it: a, b, a becomes {0, 1} and {2}. A path
      // without an identity joins unchecked.
      if (std::find(seen.begin(), seen.end(), *id) != seen.end()) {
        groups.emplace_back();
        seen.clear();
      }
      seen.push_back(*id);
    }
    groups.back().push_back(k);
  }
  return groups;
}

std::vector<Listed> list_all(const std::vector<const host::Directory*>& handles, unsigned jobs) {
  std::vector<Listed> listed(handles.size());
  std::atomic<std::size_t> next{0};
  std::mutex failed_mutex;
  std::exception_ptr failed;
  auto work = [&] {
    try {
      // The atomic counter gives each index to one thread, so the slots of listed are filled
      // without a lock.
      for (std::size_t g; (g = next++) < handles.size();) {
        if (handles[g] == nullptr) continue;
        listed[g].files = sequence_files(*handles[g], &listed[g].others);
        listed[g].table = prime_table_of(*handles[g]);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failed_mutex);
      failed = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  try {
    // Counting starts at 1 because the calling thread works too.
    for (std::size_t k = 1; k < std::min<std::size_t>(jobs, handles.size()); ++k) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers: this thread lists what they would have.
  }
  work();
  for (std::thread& t : helpers) t.join();
  // Memory that ran out while listing ends the run as it would have here.
  if (failed) std::rethrow_exception(failed);
  return listed;
}

}  // namespace seqaudit
