/*
 * Prints why the run stops and throws RunEnded; each message starts with a newline, since a
 * terminal's live line may still stand unfinished.
 */
#include "seqaudit/run_end.h"

#include <cstdio>

#include "audit/sequence_files.h"

namespace seqaudit {
using audit::printable_name;

void end_at_unwritable(const std::string& name) {
  std::printf("\nCouldn't write %s\n", printable_name(name).c_str());
  throw RunEnded{};
}

void end_out_of_memory(const std::string& file_name) {
  std::printf("\nOut of memory while auditing %s\n", printable_name(file_name).c_str());
  throw RunEnded{};
}

void end_at_unreadable_directory(const std::string& shown) {
  // Printed as it comes: Run has made the name printable already.
  std::printf("\nCouldn't read the directory %s\n", shown.c_str());
  throw RunEnded{};
}

}  // namespace seqaudit
