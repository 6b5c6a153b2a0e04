// The sequence files of a directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/directory.h"

namespace audit {

// A name ending in ".alq" in any case that does not begin with "." (the
// program's own temporary files begin with ".").
bool is_sequence_file_name(const std::string& name);

// The name as it is shown and logged: a control character (a line end
// among them) would let a file name forge lines of the logs, so each is
// written as \xNN; every other byte stands as the directory holds it.
std::string printable_name(const std::string& name);

// The regular files of `dir` (links are not followed) with sequence-file
// names, in ascending byte order; nullopt when the directory cannot be read.
std::optional<std::vector<std::string>> sequence_files(const std::string& dir);
// The same for the directory `dir` itself; with `others`, the names of its
// other regular files (among them the temporaries of killed runs) are put
// there, from the same listing.
std::optional<std::vector<std::string>> sequence_files(const host::Directory& dir,
                                                       std::vector<std::string>* others = nullptr);

}  // namespace audit
