#include "files.h"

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
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "host/pause_point.h"

namespace host {

namespace {

// Closes a descriptor when the scope ends, unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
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
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The entries of the directory at `path` relative to `at`, read as opendir
// reads them; get() is null when it cannot be opened.
class DirectoryStream {
 public:
  DirectoryStream(const Directory& at, const std::string& path) : dir_(nullptr) {
    // The flags of opendir: a name that turned out to be a FIFO never blocks.
    const int fd = ::openat(at.fd(), path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    dir_ = ::fdopendir(fd);
    if (dir_ == nullptr) {
      const int why = errno;
      ::close(fd);
      errno = why;
    }
  }
  ~DirectoryStream() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t k = ::write(fd, data, size);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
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

unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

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

// regular_files's work on the directory at `path` relative to `dir`.
bool regular_files_at(const Directory& dir, const std::string& path, std::vector<std::string>& names) {
  DirectoryStream d(dir, path);
  if (d.get() == nullptr) return false;
  names.clear();
  int dfd = ::dirfd(d.get());
  errno = 0;
  while (struct dirent* e = ::readdir(d.get())) {
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(e->d_name);
    errno = 0;
  }
  return errno == 0;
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

// remove_abandoned_temporaries's work in the directory at `path` relative
// to `dir`.
void remove_abandoned_temporaries_at(const Directory& dir, const std::string& path) {
  DirectoryStream d(dir, path);
  if (d.get() == nullptr) return;
  int dfd = ::dirfd(d.get());
  while (struct dirent* e = ::readdir(d.get())) remove_if_abandoned(dfd, e->d_name);
}

}  // namespace

bool regular_files(const std::string& dir, std::vector<std::string>& names) {
  return regular_files_at(Directory::working(), dir, names);
}

bool regular_files(const Directory& dir, std::vector<std::string>& names) { return regular_files_at(dir, ".", names); }

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& name) {
  return find_ignoring_case(Directory::working(), dir, name);
}

std::optional<std::string> find_ignoring_case(const Directory& dir, const std::string& prefix,
                                              const std::string& name) {
  DirectoryStream d(dir, prefix);
  if (d.get() == nullptr) return std::nullopt;
  int dfd = ::dirfd(d.get());
  std::optional<std::string> best;
  while (struct dirent* e = ::readdir(d.get())) {
    std::string entry = e->d_name;
    if (!same_ignoring_case(entry, name)) continue;
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!best || entry < *best) best = entry;
  }
  if (!best) return std::nullopt;
  return prefix + *best;
}

std::string program_directory() {
  char target[PATH_MAX];
  ssize_t k = ::readlink("/proc/self/exe", target, sizeof target - 1);
  if (k <= 0) return "";
  std::string path(target, static_cast<std::size_t>(k));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool directory_writable(const std::string& dir) { return directory_writable(Directory::working(), dir); }

// As access() asks: for the real user, links followed.
bool directory_writable(const Directory& dir, const std::string& path) {
  return ::faccessat(dir.fd(), path.c_str(), W_OK | X_OK, 0) == 0;
}

ReadResult read_regular_file(const std::string& path, std::size_t limit, std::string& bytes, bool follow_links) {
  return read_regular_file(Directory::working(), path, limit, bytes, follow_links);
}

ReadResult read_regular_file(const Directory& dir, const std::string& path, std::size_t limit, std::string& bytes,
                             bool follow_links) {
  bytes.clear();
  Descriptor fd(::openat(dir.fd(), path.c_str(),
                         O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW)));
  if (fd.get() < 0) return ReadResult::cannot_open;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::cannot_open;
  // The size fstat tells is the file as it stood a moment ago, as good a
  // moment to read it at as any: an empty one is not read at all, any other
  // in one read of a byte more than it holds, which comes back short at its
  // end. Only a file that changed size meanwhile, or one at the limit, is
  // read on in chunks. Most sequence files are a few hundred bytes, and in a
  // directory of them these reads were a fifth of the audit's system calls.
  const std::size_t expected = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  if (expected == 0 && limit > 0) return ReadResult::ok;
  const std::size_t first = std::min(expected + 1, limit);
  bytes.resize(first);
  ssize_t got;
  do got = ::read(fd.get(), bytes.data(), first);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    bytes.clear();
    return ReadResult::cannot_open;
  }
  bytes.resize(static_cast<std::size_t>(got));
  if ((bytes.size() == expected && expected < limit) || got == 0) return ReadResult::ok;
  char chunk[8192];
  while (bytes.size() < limit) {
    std::size_t want = std::min(sizeof chunk, limit - bytes.size());
    ssize_t k = ::read(fd.get(), chunk, want);
    if (k < 0) {
      if (errno == EINTR) continue;
      return ReadResult::cannot_open;
    }
    if (k == 0) return ReadResult::ok;
    bytes.append(chunk, static_cast<std::size_t>(k));
  }
  return ReadResult::too_large;
}

namespace {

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

void remove_abandoned_temporaries(const std::string& dir) {
  remove_abandoned_temporaries_at(Directory::working(), dir);
}

void remove_abandoned_temporaries(const Directory& dir) { remove_abandoned_temporaries_at(dir, "."); }

void remove_abandoned_temporaries(const Directory& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) remove_if_abandoned(dir.fd(), name.c_str());
}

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

bool finish_cut_line(const std::string& path) { return finish_cut_line(Directory::working(), path); }

bool finish_cut_line(const Directory& dir, const std::string& path) {
  Descriptor fd(::openat(dir.fd(), path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  bool ok = finish_cut_line_of(fd.get(), dir.fd(), path);
  return fd.close() && ok;
}

bool sync_log(const std::string& path) { return sync_log(Directory::working(), path); }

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
