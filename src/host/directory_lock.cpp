#include "host/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace host {

DirectoryLock lock_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DirectoryLock::cannot_open;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int why = errno;
    ::close(fd);
    return why == EWOULDBLOCK ? DirectoryLock::busy : DirectoryLock::cannot_open;
  }
  // The descriptor is never closed: the lock lasts until the process ends.
  return DirectoryLock::held;
}

}  // namespace host
