// The sequence files of a directory.
#pragma once

#include <string>
#include <vector>

namespace checker {

// A name ending in ".alq" in any case that does not begin with "." (the
// program's own temporary files begin with ".").
bool is_sequence_file_name(const std::string& name);

// The regular files of `dir` (links are not followed) with sequence-file
// names, in ascending byte order. Ends the program with a message when the
// directory cannot be read.
std::vector<std::string> sequence_files(const std::string& dir);

}  // namespace checker
