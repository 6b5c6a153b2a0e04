#include "host/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "host/descriptor.h"
#include "host/directory_listing.h"
#include "host/pause_point.h"

namespace host {

namespace {

// The rename that makes the new file visible: over the old one, or only
// where no file of that name exists yet.
bool publish(const Directory& dir, const std::string& temporary, const std::string& path, bool create_new) {
  const int at = dir.fd();
  if (!create_new) return ::renameat(at, temporary.c_str(), at, path.c_str()) == 0;
  if (::renameat2(at, temporary.c_str(), at, path.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link() refuses an existing name
  // just as atomically; the temporary name is dropped afterwards.
  if (::linkat(at, temporary.c_str(), at, path.c_str(), 0) != 0) return false;
  ::unlinkat(at, temporary.c_str(), 0);
  return true;
}

constexpr char kTemporaryPrefix[] = ".seqaudit-";

// Six characters of the 62 letters and digits, as mkostemp puts in place of
// its "XXXXXX"; from the kernel's random source, never from the library's
// own generator, whose sequence of draws a temporary must not disturb.
std::string random_suffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char raw[6];
  if (::getrandom(raw, sizeof raw, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof raw)) {
    // Without entropy yet (early boot), a name only has to differ from the
    // others in the directory; a taken one is simply drawn again.
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                             (static_cast<unsigned long long>(::getpid()) << 40);
    for (unsigned char& r : raw) {
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
      r = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string suffix;
  for (unsigned char r : raw) suffix += kLetters[r % (sizeof kLetters - 1)];
  return suffix;
}

// A new file at `dir_path`/.seqaudit-XXXXXX (relative to `dir`), created
// as mkostemp creates one: mode 0600, never over an existing name.
int new_temporary(const Directory& dir, const std::string& dir_path, std::string& temporary) {
  // As many tries as mkostemp makes before it gives up.
  constexpr int kTries = 62 * 62 * 62;
  for (int i = 0; i < kTries; ++i) {
    temporary = dir_path + "/" + kTemporaryPrefix + random_suffix();
    int fd = ::openat(dir.fd(), temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A new temporary for a file in `dir_path` (relative to `dir`), locked for
// as long as the returned descriptor (or a duplicate of it) is open: a run
// cleaning up temporaries removes only those that no writer holds. A cleaner
// may have taken the file in the moment between its creation and the lock;
// it is then gone, and another is made.
int locked_temporary(const Directory& dir, const std::string& dir_path, std::string& temporary) {
  for (;;) {
    int fd = new_temporary(dir, dir_path, temporary);
    if (fd < 0) return -1;
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    struct stat st;
    if (locked != 0 || ::fstat(fd, &st) != 0) {
      int why = errno;
      ::close(fd);
      ::unlinkat(dir.fd(), temporary.c_str(), 0);
      errno = why;
      return -1;
    }
    if (st.st_nlink > 0) return fd;
    ::close(fd);
  }
}

// The entry `name` of the directory `dfd` removed if it is a temporary no
// writer holds.
void remove_if_abandoned(int dfd, const char* name) {
  if (std::string_view(name).rfind(kTemporaryPrefix, 0) != 0) return;
  Descriptor fd(::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Unlocked, its writer has died; the name goes while the lock is ours,
  // so no writer can take the file up again meanwhile.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(dfd, name, 0);
}

// write_file_atomically's work, with the permission bits and owner taken
// from `old` (the file being replaced, when there is one) and
// `before_rename` run once the bytes are on disk.
bool write_and_publish(const Directory& at, const std::string& path, const std::string& bytes, bool create_new,
                       const struct stat* old, const std::function<bool()>& before_rename) {
  mode_t mode = new_file_mode();
  uid_t owner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);
  if (old != nullptr) {
    mode = old->st_mode & 07777;
    owner = old->st_uid;
    group = old->st_gid;
  }
  std::string dir = directory_of(path);
  std::string temporary;
  Descriptor fd(locked_temporary(at, dir, temporary));
  if (fd.get() < 0) return false;
  // Holds the temporary's lock until it has its final name.
  Descriptor lock(::dup(fd.get()));
  if (lock.get() < 0) {
    ::unlinkat(at.fd(), temporary.c_str(), 0);
    return false;
  }

  bool ok = write_all(fd.get(), bytes.data(), bytes.size()) && ::fchmod(fd.get(), mode) == 0;
  if (ok && owner != static_cast<uid_t>(-1) && (owner != ::geteuid() || group != ::getegid())) {
    // Only a privileged user may give the file back to its owner; for anyone
    // else the file was theirs to begin with, so a refusal changes nothing.
    if (::fchown(fd.get(), owner, group) != 0) errno = 0;
  }
  ok = ok && ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  ok = ok && (!before_rename || before_rename());
  ok = ok && publish(at, temporary, path, create_new);
  if (!ok) {
    int why = errno;
    ::unlinkat(at.fd(), temporary.c_str(), 0);
    errno = why;
    return false;
  }
  // Makes the rename itself durable; the file is complete either way.
  Descriptor d(::openat(at.fd(), dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) ::fsync(d.get());
  return true;
}

// Whether the open file `fd` holds exactly `expected`, compared chunk by
// chunk so that no second copy of the file is held: at most one byte more
// than `expected` is read, so a file grown large costs no more than one
// that was kept.
bool holds_exactly(int fd, const std::string& expected, bool& same) {
  char chunk[8192];
  std::size_t at = 0;
  for (;;) {
    const std::size_t want = std::min(sizeof chunk, expected.size() + 1 - at);
    ssize_t k = ::pread(fd, chunk, want, static_cast<off_t>(at));
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    const std::size_t got = static_cast<std::size_t>(k);
    if (at + got > expected.size() || expected.compare(at, got, chunk, got) != 0) {
      same = false;
      return true;
    }
    at += got;
    if (k == 0) break;
  }
  same = at == expected.size();
  return true;
}

}  // namespace

bool write_file_atomically(const std::string& path, const std::string& bytes, bool create_new) {
  return write_file_atomically(Directory::working(), path, bytes, create_new);
}

bool write_file_atomically(const Directory& dir, const std::string& path, const std::string& bytes,
                           bool create_new) {
  struct stat st;
  const struct stat* old = nullptr;
  if (!create_new) {
    if (::fstatat(dir.fd(), path.c_str(), &st, 0) == 0) {
      old = &st;
    } else if (errno != ENOENT) {
      return false;
    }
  }
  return write_and_publish(dir, path, bytes, create_new, old, {});
}

std::string link_target(const std::string& path) {
  std::string at = path;
  // As many links as the kernel follows in one name before it gives up.
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t k = ::readlink(at.c_str(), target, sizeof target - 1);
    if (k < 0) return at;  // no link (or none that can be read): the name itself
    const std::string to(target, static_cast<std::size_t>(k));
    if (to.empty() || to[0] == '/') {
      at = to;
    } else {
      const std::size_t slash = at.rfind('/');
      at = slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
  }
  errno = ELOOP;
  return "";
}

bool write_named_file(const std::string& path, const std::string& bytes) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    // Nothing there yet, or a link that leads to nothing yet: made new.
    const std::string target = link_target(path);
    return !target.empty() && write_file_atomically(target, bytes, false);
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // The program's own output, under another name: written where it stands,
  // after what the program wrote there before.
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own;
    if (::fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) {
      std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
      return write_all(fd, bytes.data(), bytes.size());
    }
  }
  if (S_ISREG(st.st_mode)) {
    const std::string target = link_target(path);
    return !target.empty() && write_file_atomically(target, bytes, false);
  }
  // A device or a FIFO: it is what it is, and takes the bytes as a stream.
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  const bool written = write_all(fd.get(), bytes.data(), bytes.size());
  return fd.close() && written;
}

ReplaceResult replace_if_unchanged(const std::string& path, const std::string& expected, const std::string& bytes,
                                   const std::function<bool()>& before_rename) {
  return replace_if_unchanged(Directory::working(), path, expected, bytes, before_rename);
}

ReplaceResult replace_if_unchanged(const Directory& dir, const std::string& path, const std::string& expected,
                                   const std::string& bytes, const std::function<bool()>& before_rename) {
  pause_point(kPauseBeforeCompare);
  for (;;) {
    Descriptor fd(::openat(dir.fd(), path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT || errno == ELOOP ? ReplaceResult::changed : ReplaceResult::failed;
    struct stat locked;
    if (::fstat(fd.get(), &locked) != 0) return ReplaceResult::failed;
    if (!S_ISREG(locked.st_mode)) return ReplaceResult::changed;
    int held;
    do held = ::flock(fd.get(), LOCK_EX);
    while (held != 0 && errno == EINTR);
    if (held != 0) return ReplaceResult::failed;
    // The writer that held the lock before may have renamed a new file over
    // this one: then the lock is on a file no name leads to any more.
    struct stat named;
    if (::fstatat(dir.fd(), path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return ReplaceResult::changed;
      return ReplaceResult::failed;
    }
    if (named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) continue;
    bool same = false;
    if (!holds_exactly(fd.get(), expected, same)) return ReplaceResult::failed;
    if (!same) return ReplaceResult::changed;
    auto last_step = [&] {
      if (before_rename && !before_rename()) return false;
      pause_point(kPauseBeforeRename);
      return true;
    };
    // The lock goes with the descriptor, after the rename.
    return write_and_publish(dir, path, bytes, false, &locked, last_step) ? ReplaceResult::replaced
                                                                          : ReplaceResult::failed;
  }
}

void remove_abandoned_temporaries(const Directory& dir) {
  DirectoryStream d(dir, ".");
  if (d.get() == nullptr) return;
  int dfd = ::dirfd(d.get());
  while (struct dirent* e = ::readdir(d.get())) remove_if_abandoned(dfd, e->d_name);
}

void remove_abandoned_temporaries(const Directory& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) remove_if_abandoned(dir.fd(), name.c_str());
}

}  // namespace host
