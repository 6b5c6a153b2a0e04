// The directories of a run with -j: taken in groups that are open and
// listed together, each directory's listing and prime table read on
// threads of their own before the first of its files is committed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/directory.h"

namespace seqaudit {

// Under -j the directories of a group are open together: so many at the
// most, and no more than half of the descriptors left to the process once
// the workers, the logs, the lock and the search for the prime table have
// theirs, so that a run over thousands of directories keeps within them.
std::size_t open_directories(unsigned jobs);

// The prime table that a run in `dir` finds, or none.
std::optional<std::string> prime_table_of(const host::Directory& dir);

// The directories of a run with -j, as named, in groups (of their
// indexes), each group listed before the
// first of its directories is audited, so that the workers go on from the
// files of one directory to those of the next while the first are
// committed. A directory named again (under the same name or another)
// starts a new group: its files are read only once the pass before over
// them is committed; so does the directory after `most` in a group.
std::vector<std::vector<std::size_t>> groups_of(const std::vector<std::string>& dirs, std::size_t most);

// A directory of a group as listed: its sequence files (none when it
// could not be listed) and the prime table a run there finds.
struct Listed {
  std::optional<std::vector<std::string>> files;
  std::vector<std::string> others;
  std::optional<std::string> table;
};

// The sequence files and the prime table of each of `handles` (nothing for
// a directory not opened), up to `jobs` directories at a time on threads of
// their own: the run's workers wait for all of them, and reading many large
// directories one after the other took a fifth of a run over fifteen.
std::vector<Listed> list_all(const std::vector<const host::Directory*>& handles, unsigned jobs);

}  // namespace seqaudit
