// One run per directory: a lock held on the directory itself, so that it
// leaves nothing behind and is given up by the kernel when the process ends,
// however it ends.
#pragma once

#include <string>

#include "host/directory.h"

namespace host {

enum class DirectoryLock { held, busy, cannot_open };

// Takes an exclusive lock on the directory `dir` without waiting; held
// (and kept for the rest of the process's life) or busy when another
// process holds it. Nothing is created in the directory.
DirectoryLock lock_directory(const std::string& dir);
// The same for the directory `dir` itself. The lock is taken through a
// descriptor of its own, so it outlasts `dir`'s handle as it outlasts the
// path form's call.
DirectoryLock lock_directory(const Directory& dir);

}  // namespace host
