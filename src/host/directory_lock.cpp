#include "host/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace host {

DirectoryLock lock_directory(const Directory& dir, std::optional<Directory>& lock) {
  lock.reset();
  // A new open of the directory, not `dir`'s own descriptor: a flock
  // belongs to the open file description, and this one lives as long as
  // the lock is wanted.
  std::optional<Directory> own = Directory::open_at(dir, ".");
  if (!own) return DirectoryLock::cannot_open;
  while (::flock(own->fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? DirectoryLock::busy : DirectoryLock::cannot_open;
  }
  lock = std::move(own);
  return DirectoryLock::held;
}

}  // namespace host
