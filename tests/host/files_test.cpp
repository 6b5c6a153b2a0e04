// The host's file operations that guard sequence files: replacing a file
// never leaves it half-written, and nothing but regular files is read.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/directory_listing.h"
#include "host/file_reading.h"
#include "host/file_replacement.h"
#include "host/log_files.h"
#include "support/process.h"

namespace {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

// Exercises the calls that replace, read, list and append to files, each test working in a
// temporary directory of its own. A test puts files, links, directories or FIFOs there, makes the
// call, then looks at the disk again through small helpers for permission bits and directory
// names. Comparing the full list of names is how a leftover temporary is found. Two tests need a
// second actor: a child process takes on a file-size limit that must not reach the other tests,
// and a second thread waits for a lock.
mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The bits a file created with `mode` ends up with: under a mask of 027, 0644 becomes 0640. The
// mask can be read only by setting it, so it is zero for a moment for the whole process; no other
// thread should create files meanwhile.
mode_t umasked(mode_t mode) {
  mode_t mask = umask(0);
  umask(mask);
  return mode & ~mask;
}

// Names starting with a dot are included, so a hidden temporary shows up too. Directory iteration
// has no set order, hence the sort before comparing.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WriteFileAtomically, ReplacesKeepingPermissionBits) {
  TempDir dir;
  for (mode_t mode : {0600, 0640, 0755}) {
    write_file(dir / "276.alq", "old contents");
    // Set explicitly because the mode at creation depends on the umask. The three modes differ, so
    // no single default for new files could pass for keeping the old bits.
    chmod((dir / "276.alq").c_str(), mode);
    ASSERT_TRUE(host::write_file_atomically(dir / "276.alq", "new", false));
    EXPECT_EQ(read_file(dir / "276.alq"), "new");
    EXPECT_EQ(mode_of(dir / "276.alq"), mode);
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"276.alq"});
}

TEST(WriteFileAtomically, CreatesOnlyWhereNoFileIs) {
  TempDir dir;
  // The length is given because the second byte is zero; contents handled as a C string would come
  // back one byte long.
  ASSERT_TRUE(host::write_file_atomically(dir / "138.alq", std::string("\x01\x00", 2), true));
  EXPECT_EQ(read_file(dir / "138.alq"), std::string("\x01\x00", 2));
  EXPECT_EQ(mode_of(dir / "138.alq"), umasked(0644));

  // Cleared first, so that EEXIST below can come only from the refused call.
  errno = 0;
  EXPECT_FALSE(host::write_file_atomically(dir / "138.alq", "other", true));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_file(dir / "138.alq"), std::string("\x01\x00", 2));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"138.alq"});

  // Replacing a file that does not exist yet creates it.
  ASSERT_TRUE(host::write_file_atomically(dir / "primetab.bin", "table", false));
  EXPECT_EQ(mode_of(dir / "primetab.bin"), umasked(0644));
}

TEST(WriteFileAtomically, FailedWriteLeavesTheOriginalAndNoTemporary) {
  TempDir dir;
  const std::string original(5000, 'o');
  write_file(dir / "276.alq", original);
  // A file-size limit makes the write fail for root as well.
  testsupport::RunResult r = testsupport::run_in_child([&] {
    // By default SIGXFSZ ends the process at the limit; ignored, it lets write fail with EFBIG
    // instead.
    signal(SIGXFSZ, SIG_IGN);
    // With 8192 bytes to write and room for 4096, the failure can come after half the contents are
    // on disk, which is when a half-written file could be left behind.
    struct rlimit rl{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &rl);
    bool replaced = host::write_file_atomically(dir / "276.alq", std::string(8192, 'n'), false);
    // Saved at once, because the next call may overwrite errno.
    int why = errno;
    bool created = host::write_file_atomically(dir / "new.alq", std::string(8192, 'n'), true);
    std::printf("%d %d %d", replaced, why == EFBIG, created);
  });
  EXPECT_EQ(r.out, "0 1 0");
  EXPECT_EQ(read_file(dir / "276.alq"), original);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"276.alq"});
}

TEST(ReplaceIfUnchanged, ReplacesOnlyTheBytesItWasBasedOn) {
  using host::ReplaceResult;
  TempDir dir;
  const std::string path = dir / "276.alq";
  struct Case {
    const char* what;
    // An empty string and no value are different cases: "emptied" has a file of zero bytes, "gone"
    // has no file.
    std::optional<std::string> now;  // what the file holds at the call; none: no file
    bool link;
    ReplaceResult result;
  } cases[] = {
      {"unchanged", "read", false, ReplaceResult::replaced},
      {"other bytes of the same length", "rexd", false, ReplaceResult::changed},
      {"grown", "read and more", false, ReplaceResult::changed},
      {"cut short", "rea", false, ReplaceResult::changed},
      {"emptied", "", false, ReplaceResult::changed},
      {"gone", std::nullopt, false, ReplaceResult::changed},
      {"a link to the same bytes", "read", true, ReplaceResult::changed},
  };
  for (const Case& c : cases) {
    // Clears what the previous row left. Removing a path that does not exist is no error here, and
    // removing a link leaves its target, which is why the target is removed separately.
    std::filesystem::remove(path);
    std::filesystem::remove(dir / "target");
    if (c.now && c.link) {
      write_file(dir / "target", *c.now);
      std::filesystem::create_symlink(dir / "target", path);
    } else if (c.now) {
      write_file(path, *c.now);
      chmod(path.c_str(), 0640);
    }
    EXPECT_EQ(host::replace_if_unchanged(path, "read", "repaired"), c.result) << c.what;
    if (c.result == ReplaceResult::replaced) {
      EXPECT_EQ(read_file(path), "repaired") << c.what;
      EXPECT_EQ(mode_of(path), 0640) << c.what;
    } else if (c.now && !c.link) {
      EXPECT_EQ(read_file(path), *c.now) << c.what;
    } else if (c.link) {
      // The bytes behind the link match, but the link is still refused: it must neither be
      // replaced by a regular file nor have its target rewritten.
      EXPECT_TRUE(std::filesystem::is_symlink(path)) << c.what;
      EXPECT_EQ(read_file(dir / "target"), *c.now) << c.what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
  }
}

TEST(ReplaceIfUnchanged, ARefusalBeforeTheRenameLeavesTheFile) {
  TempDir dir;
  write_file(dir / "276.alq", "read");
  bool asked = false;
  // The comma expression records that the callback ran and returns false. A refusal is reported as
  // failed, not as changed, since the file still held the expected bytes.
  EXPECT_EQ(host::replace_if_unchanged(dir / "276.alq", "read", "repaired", [&] { return asked = true, false; }),
            host::ReplaceResult::failed);
  EXPECT_TRUE(asked);
  EXPECT_EQ(read_file(dir / "276.alq"), "read");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"276.alq"});
}

// A writer that holds the file's lock is waited for, and what it renamed
// over the file is what the comparison then sees: the second writer, whose
// work was based on the old bytes, finds the file changed.
TEST(ReplaceIfUnchanged, WaitsForAWriterHoldingTheLockAndSeesItsFile) {
  TempDir dir;
  const std::string path = dir / "276.alq";
  write_file(path, "read");
  // flock belongs to the open file, not to the process, so this descriptor also blocks the
  // waiter's own open of the same file.
  int held = open(path.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  host::ReplaceResult second = host::ReplaceResult::failed;
  std::thread waiter([&] { second = host::replace_if_unchanged(path, "read", "second"); });
  // The first writer, holding the lock, puts its file in place and lets go.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The pause before this lets the waiter reach the lock, but the result does not hang on it: a
  // waiter that starts late simply finds "first" and reports a change as well.
  write_file(dir / "first", "first");
  // The rename puts another file under the path while the lock stays on the old one. A waiter
  // comparing just the file it had opened would still see "read", so it has to look at the path
  // again.
  std::filesystem::rename(dir / "first", path);
  close(held);
  waiter.join();
  EXPECT_EQ(second, host::ReplaceResult::changed);
  EXPECT_EQ(read_file(path), "first");
}

TEST(HostFiles, OnlyRegularFilesAreListedOrRead) {
  TempDir dir;
  write_file(dir / "2.alq", "ab");
  write_file(dir / ".hidden.alq", "");
  std::filesystem::create_directory(dir / "5.alq");
  // Opening a FIFO for reading normally waits until a writer appears, and none ever does here.
  ASSERT_EQ(mkfifo((dir / "6.alq").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir / "2.alq", dir / "8.alq");

  std::vector<std::string> names;
  const std::optional<host::Directory> listed = host::Directory::open(dir.path());
  ASSERT_TRUE(listed);
  ASSERT_TRUE(host::regular_files(*listed, names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.alq", "2.alq"}));

  std::string bytes;
  EXPECT_EQ(host::read_regular_file(dir / "2.alq", 100, bytes), host::ReadResult::ok);
  EXPECT_EQ(bytes, "ab");
  // The limit itself is already too large: 2 bytes with a limit of 2 are refused.
  EXPECT_EQ(host::read_regular_file(dir / "2.alq", 2, bytes), host::ReadResult::too_large);
  // A directory, a FIFO, a link to a regular file and a missing name all give the same result.
  for (const char* other : {"5.alq", "6.alq", "8.alq", "9.alq"})  // the FIFO must not block
    EXPECT_EQ(host::read_regular_file(dir / other, 100, bytes), host::ReadResult::cannot_open) << other;

  // A directory that is missing is refused before any listing.
  EXPECT_FALSE(host::Directory::open(dir / "missing"));
}

// A file is read whole, in one read where its size is known, or up to the
// limit: a file of the limit's size or more is too large, and the bytes are
// its first `limit` ones.
TEST(HostFiles, ReadsAFileWholeOrUpToTheLimit) {
  TempDir dir;
  struct Case {
    std::size_t size, limit;
    host::ReadResult result;
  };
  const Case cases[] = {{0, 100, host::ReadResult::ok},          {1, 100, host::ReadResult::ok},
                        {99, 100, host::ReadResult::ok},         {100, 100, host::ReadResult::too_large},
                        {101, 100, host::ReadResult::too_large}, {20000, 100, host::ReadResult::too_large},
                        {20000, 20001, host::ReadResult::ok},    {20000, 1 << 20, host::ReadResult::ok}};
  for (const Case& c : cases) {
    std::string content(c.size, '\0');
    for (std::size_t i = 0; i < c.size; ++i) content[i] = static_cast<char>('a' + i % 26);
    write_file(dir / "2.alq", content);
    // Old contents show whether the call replaces the string or appends to it; with the empty file
    // it must come back empty.
    std::string bytes = "left from before";
    EXPECT_EQ(host::read_regular_file(dir / "2.alq", c.limit, bytes), c.result) << c.size << " bytes, limit " << c.limit;
    // Bytes are delivered even when the result is too_large: 20000 bytes with a limit of 100 give
    // the first 100.
    EXPECT_EQ(bytes, content.substr(0, std::min(c.size, c.limit))) << c.size << " bytes, limit " << c.limit;
  }
}

TEST(HostFiles, FindIgnoringCaseTakesTheFirstRegularMatchInByteOrder) {
  TempDir dir;
  const std::string prefix = dir.path() + "/";
  EXPECT_FALSE(host::find_ignoring_case(prefix, "PRIMETAB.BIN").has_value());
  std::filesystem::create_directory(dir / "PRIMETAB.BIN");  // not a file: passed over
  write_file(dir / "primetab.bin", "");
  EXPECT_EQ(host::find_ignoring_case(prefix, "PRIMETAB.BIN").value_or(""), prefix + "primetab.bin");
  write_file(dir / "PrimeTab.bin", "");
  // Upper-case letters sort before lower-case ones in byte order, so PrimeTab.bin now comes ahead
  // of primetab.bin, whichever was created first.
  EXPECT_EQ(host::find_ignoring_case(prefix, "PRIMETAB.BIN").value_or(""), prefix + "PrimeTab.bin");
  EXPECT_FALSE(host::find_ignoring_case(prefix + "missing/", "PRIMETAB.BIN").has_value());
}

TEST(HostFiles, AppendLineAppendsAndRefusesWhatIsNoRegularFile) {
  TempDir dir;
  ASSERT_TRUE(host::append_line(dir / "deb.txt", "7.alq\n"));
  ASSERT_TRUE(host::append_line(dir / "deb.txt", "8.alq\n"));
  EXPECT_EQ(read_file(dir / "deb.txt"), "7.alq\n8.alq\n");

  std::filesystem::create_symlink(dir / "deb.txt", dir / "link.txt");
  std::filesystem::create_directory(dir / "checklog.txt");
  // With no reader, a plain open for writing would hang on this FIFO; the append has to return
  // false instead.
  ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
  for (const char* name : {"link.txt", "checklog.txt", "fifo.txt"})
    EXPECT_FALSE(host::append_line(dir / name, "x\n")) << name;
  // The link points at this log, so an append that followed it would show here as an extra line.
  EXPECT_EQ(read_file(dir / "deb.txt"), "7.alq\n8.alq\n");
}

TEST(HostFiles, OpenLogHasEachLineInTheFileAtOnceAndOpensAgainAfterClose) {
  TempDir dir;
  host::OpenLog log(dir / "deb.txt");
  ASSERT_TRUE(log.append("7.alq\n"));
  // Read while the log is still open, so a line held back in a buffer would be missing.
  EXPECT_EQ(read_file(dir / "deb.txt"), "7.alq\n");
  ASSERT_TRUE(log.append("8.alq\n"));
  EXPECT_EQ(read_file(dir / "deb.txt"), "7.alq\n8.alq\n");
  ASSERT_TRUE(log.close());
  // Closing a log that is already closed succeeds.
  ASSERT_TRUE(log.close());
  // Closed, it opens the path anew: a log removed meanwhile is created again.
  std::filesystem::remove(dir / "deb.txt");
  // A descriptor kept from before would send this line to the removed file, and the path would
  // stay empty.
  ASSERT_TRUE(log.append("9.alq\n"));
  EXPECT_EQ(read_file(dir / "deb.txt"), "9.alq\n");

  std::filesystem::create_symlink(dir / "deb.txt", dir / "link.txt");
  std::filesystem::create_directory(dir / "checklog.txt");
  ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
  for (const char* name : {"link.txt", "checklog.txt", "fifo.txt"}) {
    host::OpenLog refused(dir / name);
    EXPECT_FALSE(refused.append("x\n")) << name;
    // A failed open must not leave the log in a state where the next append seems to succeed.
    EXPECT_FALSE(refused.append("x\n")) << name << ", again";
  }
  EXPECT_EQ(read_file(dir / "deb.txt"), "9.alq\n");
}

}  // namespace
