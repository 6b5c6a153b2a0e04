// Files and directories as the program needs them: listing a directory,
// finding a name without regard to case, the directory of the running
// program, reading a file whole, replacing a file without ever leaving it
// half-written, and appending one line to a log.
//
// Each function that takes a path has a form with a leading Directory: a
// relative path then resolves against that directory, wherever the working
// directory is, and an absolute one as given. The path-only forms resolve
// against the working directory at the call (Directory::working()).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/directory.h"

namespace host {

// Names of the regular files in `dir`, as the directory holds them, in no
// particular order. Symbolic links are not followed, so a link is never
// listed, whatever it points to. Returns false when the directory cannot be
// read.
bool regular_files(const std::string& dir, std::vector<std::string>& names);
// The same for the directory `dir` itself.
bool regular_files(const Directory& dir, std::vector<std::string>& names);

// True when `a` and `b` are equal with ASCII letters compared without case.
bool same_ignoring_case(const std::string& a, const std::string& b);

// The entry of `dir` whose name equals `name` ignoring case and which is, or
// leads to, a regular file; of several such entries the first in byte order.
// `dir` is a prefix ending in "/"; the result is `dir` followed by the
// entry's name.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& name);
// The same with `prefix` relative to `dir`; the result is still `prefix`
// followed by the entry's name, so it is relative to `dir` as well.
std::optional<std::string> find_ignoring_case(const Directory& dir, const std::string& prefix,
                                              const std::string& name);

// The directory that holds the running program, ending in "/"; empty when
// the host cannot tell.
std::string program_directory();

// The directory part of `path`: "." when it has none.
std::string directory_of(const std::string& path);

// True when new files can be made in the directory `dir`; otherwise false
// with errno telling why.
bool directory_writable(const std::string& dir);
bool directory_writable(const Directory& dir, const std::string& path);

enum class ReadResult { ok, cannot_open, too_large };

// Reads the regular file at `path` whole into `bytes`. A file of `limit`
// bytes or more is not read on (too_large, with `bytes` holding its first
// `limit` bytes). Never blocks on a FIFO or a device: anything but a regular
// file is cannot_open, and so is a symbolic link unless `follow_links`.
ReadResult read_regular_file(const std::string& path, std::size_t limit, std::string& bytes,
                             bool follow_links = false);
ReadResult read_regular_file(const Directory& dir, const std::string& path, std::size_t limit, std::string& bytes,
                             bool follow_links = false);

// Replaces or creates the file at `path` with `bytes` so that a reader, a
// crash or a full disk sees either the old file whole or the new one whole.
// The bytes go to a new temporary file in the same directory, whose name
// begins with ".seqaudit-" and does not end in ".alq" in any case; every write is
// checked and the data is flushed to disk before the rename.
//   create_new = false: the temporary is renamed over `path`; the result
//     keeps the permission bits of the file it replaces (0644 less the umask
//     when there was none).
//   create_new = true: refuses when `path` exists (false with errno EEXIST),
//     checked atomically with the rename; the new file gets 0644 less the
//     umask.
// On any failure returns false with errno telling why, removes the temporary,
// and leaves `path` as it was.
bool write_file_atomically(const std::string& path, const std::string& bytes, bool create_new);
// The temporary goes in the directory of `path`, relative to `dir`.
bool write_file_atomically(const Directory& dir, const std::string& path, const std::string& bytes,
                           bool create_new);

// `path` with every symbolic link it names followed to the name it leads to
// in the end, which need not exist (a dangling link leads to the name it
// would create); `path` itself when it is no link. The directories on the
// way are left as they are written. Empty, with errno ELOOP, for a loop.
std::string link_target(const std::string& path);

// Writes `bytes` to the file a user named on a command line, as the user
// means it: a regular file, or a link that leads to one, is replaced as
// write_file_atomically replaces it (the link kept, its target replaced); a
// name where nothing is yet is created so; a device, a FIFO or anything else
// that is no regular file or directory is written to directly, as a stream
// (no temporary, no rename), and so is the program's own standard output or
// error when the name leads to it (/dev/stdout, /proc/self/fd/1). False with
// errno telling why when not all of it was written; a directory is EISDIR.
bool write_named_file(const std::string& path, const std::string& bytes);

enum class ReplaceResult { replaced, changed, failed };

// Replaces the regular file at `path` with `bytes`, as write_file_atomically
// does, but only while it still holds exactly `expected`: the bytes the
// caller's work was based on. Every program that replaces a sequence file
// goes through here, so that none overwrites what another wrote after it
// had read the file. The file itself is locked (an exclusive flock) from
// before the comparison until after the rename, so the comparison and the
// rename are one step for every writer that locks the same way; a lock
// taken on a file that another writer replaced meanwhile is given up and
// taken again on the file now at `path`. The lock is held only for this
// call, never across a caller's work.
//   changed: the file is gone, is no regular file, or holds other bytes;
//     it is left as it is.
//   failed: it could not be read or written (errno tells why), or
//     `before_rename` refused; `path` is as it was.
// `before_rename`, when given, runs with the lock held once the comparison
// has succeeded and the new bytes are on disk, just before the rename: what
// it makes durable (a log's line of the repair, say) is so before the
// repair is visible.
ReplaceResult replace_if_unchanged(const std::string& path, const std::string& expected, const std::string& bytes,
                                   const std::function<bool()>& before_rename = {});
ReplaceResult replace_if_unchanged(const Directory& dir, const std::string& path, const std::string& expected,
                                   const std::string& bytes, const std::function<bool()>& before_rename = {});

// Removes the temporaries of write_file_atomically in `dir` that were left
// behind by a process that died while writing; those of a writer still at
// work are kept.
void remove_abandoned_temporaries(const std::string& dir);
// The same in the directory `dir` itself.
void remove_abandoned_temporaries(const Directory& dir);
// The same among `names` of the directory `dir`, as a listing of it gave
// them: the names of temporaries are picked out of them, and no directory
// is read.
void remove_abandoned_temporaries(const Directory& dir, const std::vector<std::string>& names);

// Appends `line` to the file at `path` (created with 0644 less the umask when
// missing) with one open, write and close, each checked; true when all of
// the line was written and the file closed cleanly.
bool append_line(const std::string& path, const std::string& line);
bool append_line(const Directory& dir, const std::string& path, const std::string& line);

// Appends a line end to the log at `path` when it does not end in one: a
// line that a full disk, a file-size limit or a killed run cut short is
// finished, so that the next line appended is not glued to it. Only the
// last byte is read. True when the log is missing, empty, ended in a line
// end or got one.
bool finish_cut_line(const std::string& path);
bool finish_cut_line(const Directory& dir, const std::string& path);

// Flushes the lines appended to the log at `path` to disk (fdatasync); true
// when that succeeded.
bool sync_log(const std::string& path);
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
