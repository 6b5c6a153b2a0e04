// One run per directory: a lock held on the directory itself, so that it
// leaves nothing behind and is given up by the kernel when the process ends,
// however it ends.
#pragma once

#include <string>

namespace host {

enum class DirectoryLock { held, busy, cannot_open };

// Takes an exclusive lock on the directory `dir` without waiting; held
// (and kept for the rest of the process's life) or busy when another
// process holds it. Nothing is created in the directory.
DirectoryLock lock_directory(const std::string& dir);

}  // namespace host
