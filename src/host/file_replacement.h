// Replacing a file without ever leaving it half-written: through a locked
// temporary beside it, renamed into place, or, for a file other writers
// replace too, only while it still holds the bytes the work was based on;
// the temporaries that killed writers left behind, removed.
//
// Each function that takes a path has a form with a leading Directory: a
// relative path then resolves against that directory, wherever the working
// directory is, and an absolute one as given. The path-only forms resolve
// against the working directory at the call (Directory::working()).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/directory.h"

namespace host {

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

// Removes the temporaries of write_file_atomically in the directory `dir`
// that were left
// behind by a process that died while writing; those of a writer still at
// work are kept.
void remove_abandoned_temporaries(const Directory& dir);
// The same among `names` of the directory `dir`, as a listing of it gave
// them: the names of temporaries are picked out of them, and no directory
// is read.
void remove_abandoned_temporaries(const Directory& dir, const std::vector<std::string>& names);

}  // namespace host
