/*
 * Hands out a file's lines from a buffer refilled a chunk at a time. open checks the file's kind
 * and size first; next then searches the buffer for an LF and calls fill when none is left. The
 * end or a failure, once met, is remembered, so later refills return false without reading.
 */
#include "host/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {

namespace {

constexpr std::size_t kChunk = std::size_t{64} << 10;

}  // namespace

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

LineReader::Open LineReader::open(const std::string& path, std::size_t limit) {
  limit_ = limit;
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return Open::cannot_open;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Open::cannot_open;
  if (!S_ISREG(st.st_mode)) {
    errno = 0;
    return Open::cannot_open;
  }
  if (static_cast<std::size_t>(st.st_size) >= limit) return Open::too_large;
  return Open::ok;
}

bool LineReader::fill() {
  if (ended_ || failed_ || fd_ < 0) return false;
  // next has already copied out what lies before at_; dropping it keeps the buffer from growing
  // with the file.
  if (at_ > 0) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  ssize_t k;
  do k = ::read(fd_, buffer_.data() + old, kChunk);
  while (k < 0 && errno == EINTR);
  if (k < 0) {
    buffer_.resize(old);
    failed_ = true;
    error_ = errno;
    return false;
  }
  buffer_.resize(old + static_cast<std::size_t>(k));
  read_ += static_cast<std::size_t>(k);
  if (read_ >= limit_) {
    // Grown to the limit since it was opened.
    failed_ = true;
    error_ = 0;
    return false;
  }
  if (k == 0) ended_ = true;
  return k > 0;
}

bool LineReader::next(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    const std::size_t end = buffer_.find('\n', at_);
    const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
    if (stop > at_) any = true;
    // Of a 70000-byte line the first 65536 are kept; room is then 0, and the other 4464 are only
    // searched for the LF.
    const std::size_t room = kLongestLine - std::min(kLongestLine, line.size());
    line.append(buffer_, at_, std::min(stop - at_, room));
    if (end != std::string::npos) {
      at_ = end + 1;
      return true;
    }
    at_ = buffer_.size();
    // An unfinished last line counts at the end of the file, but not after a failure.
    if (!fill()) return !failed_ && any;
  }
}

}  // namespace host
