#include "host/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/descriptor.h"

namespace host {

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

}  // namespace host
