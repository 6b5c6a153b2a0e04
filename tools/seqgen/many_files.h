// Many sequence files extended at once (seqgen --extend with several files
// or a directory): each file read and taken up in the order given, then
// extended on one of the jobs' threads, the files whose next term is
// smallest first, and each written through the compare-and-replace once its
// terms are computed. When fewer files are left than jobs, the threads of
// the idle jobs go to the terms still being factored.
#pragma once

#include <string>
#include <vector>

#include "seqgen/console.h"
#include "seqgen/request.h"

namespace seqgen {

// A file to extend: the path it is reached by, and the name messages give.
struct FileToExtend {
  std::string path;
  std::string shown;
};

// The files of the request: each file as given, and each directory's
// sequence files (*.alq) in name order, every file once. What cannot be
// listed is said in `talk`, and `status` becomes 1.
std::vector<FileToExtend> files_to_extend(const std::vector<std::string>& operands, Talk& talk, int& status);

// Whether the request names more than one file, or a directory: then every
// line about a file begins with its name.
bool names_many_files(const std::vector<std::string>& operands);

// Extends `files` as the request asks, saying what happens to each; the exit
// status (a stop signal is the caller's to end by).
int extend_many(const Request& request, const std::vector<FileToExtend>& files);

}  // namespace seqgen
