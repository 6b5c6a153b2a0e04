// A file read whole, never blocking on what is no regular file.
//
// Each function that takes a path has a form with a leading Directory: a
// relative path then resolves against that directory, wherever the working
// directory is, and an absolute one as given. The path-only forms resolve
// against the working directory at the call (Directory::working()).
#pragma once

#include <cstddef>
#include <string>

#include "host/directory.h"

namespace host {

enum class ReadResult { ok, cannot_open, too_large };

// Reads the regular file at `path` whole into `bytes`. A file of `limit`
// bytes or more is not read on (too_large, with `bytes` holding its first
// `limit` bytes). Never blocks on a FIFO or a device: anything but a regular
// file is cannot_open, and so is a symbolic link unless `follow_links`.
ReadResult read_regular_file(const std::string& path, std::size_t limit, std::string& bytes,
                             bool follow_links = false);
ReadResult read_regular_file(const Directory& dir, const std::string& path, std::size_t limit, std::string& bytes,
                             bool follow_links = false);

}  // namespace host
