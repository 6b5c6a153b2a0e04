// One run per directory: a lock held on the directory itself, so that it
// leaves nothing behind and is given up by the kernel when the process ends,
// however it ends.
#pragma once

#include <optional>

#include "host/directory.h"

namespace host {

enum class DirectoryLock { held, busy, cannot_open };

// Takes an exclusive lock on the directory `dir` itself without waiting,
// through a descriptor of its own that `lock` keeps: held until `lock` is
// reset or destroyed, or the process ends. busy when the lock is held
// already, by another process or through another descriptor of this one.
// Nothing is created in the directory.
DirectoryLock lock_directory(const Directory& dir, std::optional<Directory>& lock);

}  // namespace host
