#include "host/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

namespace host {

namespace {

// lock_directory's work on the directory at `path` relative to `at`.
DirectoryLock lock_directory_at(const Directory& at, const std::string& path) {
  // A lock conflicts with every other open of the directory, this process's
  // own included, so a directory named twice in one run is known by its
  // identity.
  static std::mutex guard;
  static std::vector<std::pair<dev_t, ino_t>> held;
  const std::lock_guard<std::mutex> hold(guard);

  // A new open of the directory, not `at`'s own descriptor: a flock belongs
  // to the open file description, and this one is never closed.
  int fd = ::openat(at.fd(), path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DirectoryLock::cannot_open;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return DirectoryLock::cannot_open;
  }
  for (const auto& [dev, ino] : held) {
    if (dev == st.st_dev && ino == st.st_ino) {
      ::close(fd);
      return DirectoryLock::held;
    }
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int why = errno;
    ::close(fd);
    return why == EWOULDBLOCK ? DirectoryLock::busy : DirectoryLock::cannot_open;
  }
  // The descriptor is never closed: the lock lasts until the process ends.
  held.emplace_back(st.st_dev, st.st_ino);
  return DirectoryLock::held;
}

}  // namespace

DirectoryLock lock_directory(const std::string& dir) { return lock_directory_at(Directory::working(), dir); }

DirectoryLock lock_directory(const Directory& dir) { return lock_directory_at(dir, "."); }

}  // namespace host
