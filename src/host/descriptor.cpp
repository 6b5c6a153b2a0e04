/*
 * Ties descriptors and directory streams to scopes, and writes buffers out in full.
 */
#include "host/descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool Descriptor::close() {
  int fd = fd_;
  // Cleared before closing, whatever the result, so that the destructor does not close the same
  // number again.
  fd_ = -1;
  return ::close(fd) == 0;
}

DirectoryStream::DirectoryStream(const Directory& at, const std::string& path) {
  // The flags of opendir: a name that turned out to be a FIFO never blocks.
  const int fd = ::openat(at.fd(), path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // On success the stream owns the descriptor and closedir closes it; on failure it is still ours
  // to close.
  dir_ = ::fdopendir(fd);
  if (dir_ == nullptr) {
    // close may overwrite the errno that tells the caller why opening failed.
    const int why = errno;
    ::close(fd);
    errno = why;
  }
}

DirectoryStream::~DirectoryStream() {
  if (dir_ != nullptr) ::closedir(dir_);
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t k = ::write(fd, data, size);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the data; the loop goes on from there.
    data += k;
    size -= static_cast<std::size_t>(k);
  }
  return true;
}

mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

}  // namespace host
