// What an entry of the file system is, without opening it: its kind, its
// size, the device and inode it lives at, the name it is in the end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "host/directory.h"

namespace host {

enum class EntryKind { missing, regular_file, other };

// What `path` names, a symbolic link not followed (a link is `other`,
// whatever it leads to). `missing` also when it cannot be looked at.
EntryKind entry_kind(const std::string& path);

// The size in bytes of the entry `name` of `dir`, a symbolic link not
// followed; none when it cannot be looked at.
std::optional<std::uint64_t> entry_size(const Directory& dir, const std::string& name);

// Device and inode of what `path` leads to, links followed: two paths with
// the same identity name the same file or directory. None when it cannot be
// looked at.
std::optional<std::pair<dev_t, ino_t>> path_identity(const std::string& path);

// The absolute path of the existing entry `path` leads to, every link, "."
// and ".." resolved; none when it cannot be resolved.
std::optional<std::string> resolved_path(const std::string& path);

}  // namespace host
