// The names of a directory: its regular files, a name found without regard
// to case, the directory of the running program, the directory part of a
// path and whether new files can be made in one.
//
// Each function that takes a path has a form with a leading Directory: a
// relative path then resolves against that directory, wherever the working
// directory is, and an absolute one as given. The path-only forms resolve
// against the working directory at the call (Directory::working()).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/directory.h"

namespace host {

// Names of the regular files in the directory `dir`, as it holds them, in
// no particular order. Symbolic links are not followed, so a link is never
// listed, whatever it points to. Returns false when the directory cannot be
// read.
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

// True when `path` names an entry of any kind (a symbolic link is not
// followed: a dangling one exists too).
bool path_exists(const std::string& path);

}  // namespace host
