/*
 * Answers questions about a path from the file system's state at the call, without opening the
 * file. entry_kind and entry_size look at the name itself, so a symbolic link is not followed;
 * path_identity and resolved_path follow links to where they lead.
 */
#include "host/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace host {

EntryKind entry_kind(const std::string& path) {
  struct stat st;
  // Any lstat failure counts as missing, a directory that may not be searched included.
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::missing;
  return S_ISREG(st.st_mode) ? EntryKind::regular_file : EntryKind::other;
}

std::optional<std::uint64_t> entry_size(const Directory& dir, const std::string& name) {
  struct stat st;
  if (::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::pair<dev_t, ino_t>> path_identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::pair<dev_t, ino_t>{st.st_dev, st.st_ino};
}

std::optional<std::string> resolved_path(const std::string& path) {
  char target[PATH_MAX];
  if (::realpath(path.c_str(), target) == nullptr) return std::nullopt;
  return std::string(target);
}

}  // namespace host
