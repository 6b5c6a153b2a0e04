/*
 * Wraps a directory descriptor that other opens are made relative to. A flag beside it tells an
 * opened descriptor, closed on release, from the working directory's AT_FDCWD, which is not
 * closed.
 */
#include "host/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

std::optional<Directory> Directory::open(const std::string& path) { return open_at(working(), path); }

// openat ignores `base` when the path is absolute.
std::optional<Directory> Directory::open_at(const Directory& base, const std::string& path) {
  const int fd = ::openat(base.fd(), path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return Directory(fd, true);
}

Directory Directory::working() { return Directory(AT_FDCWD, false); }

Directory::Directory(Directory&& other) noexcept : fd_(other.fd_), owned_(other.owned_) {
  // The source gives up its descriptor, so that only one of the two objects closes it.
  other.fd_ = -1;
  other.owned_ = false;
}

Directory& Directory::operator=(Directory&& other) noexcept {
  // Without this check, moving an object to itself would close its descriptor and lose it.
  if (this != &other) {
    release();
    fd_ = other.fd_;
    owned_ = other.owned_;
    other.fd_ = -1;
    other.owned_ = false;
  }
  return *this;
}

Directory::~Directory() { release(); }

void Directory::release() {
  if (owned_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owned_ = false;
}

// Device and inode together identify a directory, whatever path led to it.
std::optional<std::pair<dev_t, ino_t>> Directory::identity() const {
  struct stat st;
  // AT_FDCWD is no descriptor: the working directory is the one "." names now.
  const int found = fd_ == AT_FDCWD ? ::stat(".", &st) : ::fstat(fd_, &st);
  if (found != 0) return std::nullopt;
  return std::pair<dev_t, ino_t>(st.st_dev, st.st_ino);
}

}  // namespace host
