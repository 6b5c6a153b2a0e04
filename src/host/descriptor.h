// Descriptors as the files of the host layer hold them: closed when their
// scope ends, directories read as streams, writes that write all.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "host/directory.h"

namespace host {

// Closes a descriptor when the scope ends, unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether the close succeeded: on some file systems
  // a failed write is only reported here.
  bool close();

 private:
  int fd_;
};

// The entries of the directory at `path` relative to `at`, read as opendir
// reads them; get() is null when it cannot be opened.
class DirectoryStream {
 public:
  DirectoryStream(const Directory& at, const std::string& path);
  ~DirectoryStream();
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_ = nullptr;
};

// Writes all `size` bytes to `fd`, again after a signal; false with errno
// when a write fails.
bool write_all(int fd, const char* data, std::size_t size);

// 0644 less the umask: the mode of a new file.
mode_t new_file_mode();

}  // namespace host
