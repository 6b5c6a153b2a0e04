// Logs: lines appended with one write each, a line that a cut run left
// unfinished finished before the next, and the lines flushed to disk.
//
// Each function that takes a path has a form with a leading Directory: a
// relative path then resolves against that directory, wherever the working
// directory is, and an absolute one as given. The path-only forms resolve
// against the working directory at the call (Directory::working()).
#pragma once

#include <string>
#include <utility>

#include "host/directory.h"

namespace host {

// Appends `line` to the file at `path` (created with 0644 less the umask when
// missing) with one open, write and close, each checked; true when all of
// the line was written and the file closed cleanly.
bool append_line(const std::string& path, const std::string& line);
bool append_line(const Directory& dir, const std::string& path, const std::string& line);

// Appends a line end to the log at `path` (relative to `dir`) when it does not end in one: a
// line that a full disk, a file-size limit or a killed run cut short is
// finished, so that the next line appended is not glued to it. Only the
// last byte is read. True when the log is missing, empty, ended in a line
// end or got one.
bool finish_cut_line(const Directory& dir, const std::string& path);

// Flushes the lines appended to the log at `path` (relative to `dir`) to disk (fdatasync); true
// when that succeeded.
bool sync_log(const Directory& dir, const std::string& path);

// A log that takes many lines in a row: opened as append_line opens it at
// the first line after construction or close(), its cut line finished as
// finish_cut_line does, then one write per line, so each line is in the file
// as soon as append returns.
class OpenLog {
 public:
  // The log at `path` relative to the working directory at each opening.
  explicit OpenLog(std::string path) : OpenLog(Directory::working(), std::move(path)) {}
  // The log at `path` relative to `dir`. Only dir's descriptor is kept, not
  // owned: `dir` must outlive the OpenLog (or at least its last append).
  OpenLog(const Directory& dir, std::string path) : dir_fd_(dir.fd()), path_(std::move(path)) {}
  ~OpenLog();
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;
  // True when all of `line` was written.
  bool append(const std::string& line);
  // True when the log was not open or closed cleanly.
  bool close();

 private:
  int dir_fd_;  // resolves path_; never closed here
  std::string path_;
  int fd_ = -1;
};

}  // namespace host
