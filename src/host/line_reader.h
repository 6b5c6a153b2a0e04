// A text file read line by line through a buffer of its own, so that a text
// of any length costs no more memory than its longest line: what reads a
// text as a stream can stop at its first wrong line without ever holding the
// rest.
#pragma once

#include <cstddef>
#include <string>

namespace host {

class LineReader {
 public:
  enum class Open { ok, cannot_open, too_large };

  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the regular file at `path`, links followed, as read_regular_file
  // opens it (never blocking on a FIFO or a device): cannot_open with errno
  // telling why (0 for a file that is not regular), too_large for a file of
  // `limit` bytes or more.
  Open open(const std::string& path, std::size_t limit);

  // The next line, without its LF (a CR before it stays); the last line
  // may lack its LF. A line of more than kLongestLine bytes is cut to that
  // many, the rest of it passed over. False at the end of the file, or when
  // a read failed or the file grew to its limit meanwhile (failed() then).
  bool next(std::string& line);
  bool failed() const { return failed_; }
  // The errno of the failed read; 0 when the file reached its limit.
  int error() const { return error_; }

  static constexpr std::size_t kLongestLine = std::size_t{64} << 10;

 private:
  // Refills the buffer; false at the end or on a failure.
  bool fill();

  int fd_ = -1;
  std::size_t limit_ = 0;
  std::size_t read_ = 0;  // bytes read from the file so far
  bool failed_ = false;
  int error_ = 0;
  bool ended_ = false;
  std::string buffer_;
  std::size_t at_ = 0;  // the next byte of buffer_ to hand out
};

}  // namespace host
