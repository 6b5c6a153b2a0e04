// The sequence files of an opened directory: its own, whatever the working
// directory holds, and the names of its other regular files beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audit/sequence_files.h"
#include "support/process.h"

namespace {

using testsupport::TempDir;
using testsupport::write_file;

TEST(SequenceFiles, OfTheOpenedDirectoryNotOfTheWorkingOne) {
  TempDir opened;
  TempDir working;
  write_file(opened / "2.alq", "a");
  write_file(opened / "10.ALQ", "b");
  write_file(opened / "notes.txt", "");
  write_file(opened / ".seqaudit-a1B2c3", "x");
  write_file(working / "3.alq", "c");
  std::optional<host::Directory> dir = host::Directory::open(opened.path());
  ASSERT_TRUE(dir);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(working.path());
  std::vector<std::string> others;
  const std::optional<std::vector<std::string>> names = audit::sequence_files(*dir, &others);
  std::filesystem::current_path(before);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"10.ALQ", "2.alq"}));
  std::sort(others.begin(), others.end());
  EXPECT_EQ(others, (std::vector<std::string>{".seqaudit-a1B2c3", "notes.txt"}));
}

}  // namespace
