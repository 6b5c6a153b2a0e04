// A directory opened once: a run that audits many directories reaches each
// one's files through its own handle, so that nothing depends on where the
// working directory is, and a directory renamed or replaced meanwhile is not
// confused with the one that was opened.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace host {

// A directory opened once, through which files are reached by name, wherever
// the process's working directory is then. A relative name resolves against
// the directory, an absolute one as given.
class Directory {
 public:
  // Opens `path` (links followed) as a directory: O_RDONLY|O_DIRECTORY|
  // O_CLOEXEC. None when it cannot be opened (errno tells why).
  static std::optional<Directory> open(const std::string& path);
  // The same for `path` relative to `base`.
  static std::optional<Directory> open_at(const Directory& base, const std::string& path);
  // The working directory (AT_FDCWD), not owned: names resolve against the
  // working directory at each call, as the path forms of the host's file
  // functions always did.
  static Directory working();

  Directory(Directory&& other) noexcept;
  Directory& operator=(Directory&& other) noexcept;
  // Closes the descriptor when owned.
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // For the *at calls; AT_FDCWD for working(), -1 once moved from.
  int fd() const { return fd_; }
  // Device and inode of the directory (fstat), for telling whether two
  // handles name the same directory; none when fstat fails.
  std::optional<std::pair<dev_t, ino_t>> identity() const;

 private:
  Directory(int fd, bool owned) : fd_(fd), owned_(owned) {}
  void release();

  int fd_;
  bool owned_;
};

}  // namespace host
