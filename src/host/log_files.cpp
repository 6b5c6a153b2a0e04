#include "host/log_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/descriptor.h"

namespace host {

namespace {

// The log at `path` relative to the directory descriptor `at`, opened for
// appending, or -1. A log that is a link, a FIFO or a device is refused
// rather than followed or waited on.
int open_log(int at, const std::string& path) {
  Descriptor fd(::openat(at, path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                         0644));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return fd.release();
}

// finish_cut_line's work on the log open for appending as `fd`. The log's
// descriptor may be open for writing only, so the last byte is read through
// one of its own; where it cannot be read, no line is known to be cut.
bool finish_cut_line_of(int fd, int at, const std::string& path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_size == 0) return true;
  Descriptor reader(::openat(at, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat seen;
  char last = '\n';
  if (reader.get() < 0 || ::fstat(reader.get(), &seen) != 0 || seen.st_dev != st.st_dev ||
      seen.st_ino != st.st_ino || ::pread(reader.get(), &last, 1, st.st_size - 1) != 1)
    return true;
  return last == '\n' || write_all(fd, "\n", 1);
}

}  // namespace

bool append_line(const std::string& path, const std::string& line) {
  return append_line(Directory::working(), path, line);
}

bool append_line(const Directory& dir, const std::string& path, const std::string& line) {
  Descriptor fd(open_log(dir.fd(), path));
  if (fd.get() < 0) return false;
  bool ok = write_all(fd.get(), line.data(), line.size());
  return fd.close() && ok;
}

bool finish_cut_line(const Directory& dir, const std::string& path) {
  Descriptor fd(::openat(dir.fd(), path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  bool ok = finish_cut_line_of(fd.get(), dir.fd(), path);
  return fd.close() && ok;
}

bool sync_log(const Directory& dir, const std::string& path) {
  Descriptor fd(open_log(dir.fd(), path));
  if (fd.get() < 0) return false;
  bool ok = ::fdatasync(fd.get()) == 0;
  return fd.close() && ok;
}

OpenLog::~OpenLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool OpenLog::append(const std::string& line) {
  if (fd_ < 0) {
    fd_ = open_log(dir_fd_, path_);
    if (fd_ >= 0 && !finish_cut_line_of(fd_, dir_fd_, path_)) return false;
  }
  return fd_ >= 0 && write_all(fd_, line.data(), line.size());
}

bool OpenLog::close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

}  // namespace host
