// Files reached through an opened directory: each function's Directory form
// works on the files of that directory, wherever the working directory is,
// and leaves the working directory's files of the same names alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/directory.h"
#include "host/directory_lock.h"
#include "host/directory_listing.h"
#include "host/file_reading.h"
#include "host/file_replacement.h"
#include "host/log_files.h"
#include "host/prime_table_file.h"
#include "support/process.h"

namespace {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

// Every entry below `root`, by its path relative to `root`: a file by its
// bytes, a directory or a link by what it is.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(e.path(), root).string();
    if (e.is_symlink())
      out[name] = "<link>";
    else if (e.is_directory())
      out[name] = "<directory>";
    else
      out[name] = read_file(e.path().string());
  }
  return out;
}

// The working directory moved to `path` for a scope, and back after.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() { std::filesystem::current_path(before_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path before_;
};

// Two trees alike in shape: the audited directory, opened, and the working
// directory, each with a prime table beside it (in its parent).
struct Trees {
  TempDir audited_root;
  TempDir working_root;
  std::string audited = audited_root / "audited";
  std::string working = working_root / "working";
  Trees() {
    std::filesystem::create_directory(audited);
    std::filesystem::create_directory(working);
    // Named apart in case, so that a name found beside one directory leads
    // to nothing when read beside the other.
    write_file(audited_root / "PrimeTab.Bin", "table beside the opened directory");
    write_file(working_root / "primetab.bin", "table beside the working directory");
  }
};

std::string yes(bool b) { return b ? "true" : "false"; }

std::string joined(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + ";";
  return out;
}

TEST(DirectoryForms, ReachTheOpenedDirectoryAndLeaveTheWorkingOnesFilesAlone) {
  using host::Directory;
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Files audited;  // what the opened directory holds before the call
    Files working;  // what the working directory holds: the same names, mostly
    std::function<std::string(const Directory&)> call;
    std::string result;
    Files audited_after;  // every entry of the opened directory after the call
  };
  const Case cases[] = {
      {"read_regular_file", {{"276.alq", "opened"}}, {{"276.alq", "working"}},
       [](const Directory& d) {
         std::string bytes;
         return host::read_regular_file(d, "276.alq", 100, bytes) == host::ReadResult::ok ? bytes : "?";
       },
       "opened", {{"276.alq", "opened"}}},
      {"write_file_atomically over a file", {{"276.alq", "old"}}, {{"276.alq", "old"}},
       [](const Directory& d) { return yes(host::write_file_atomically(d, "276.alq", "new", false)); }, "true",
       {{"276.alq", "new"}}},
      {"write_file_atomically creating, the working directory's file no obstacle", {}, {{"138.alq", "working"}},
       [](const Directory& d) { return yes(host::write_file_atomically(d, "138.alq", "new", true)); }, "true",
       {{"138.alq", "new"}}},
      {"write_file_atomically creating where the opened directory has the file", {{"138.alq", "opened"}}, {},
       [](const Directory& d) {
         errno = 0;
         bool ok = host::write_file_atomically(d, "138.alq", "new", true);
         return yes(ok) + (errno == EEXIST ? " EEXIST" : "");
       },
       "false EEXIST", {{"138.alq", "opened"}}},
      {"replace_if_unchanged on the bytes read", {{"276.alq", "read"}}, {{"276.alq", "read"}},
       [](const Directory& d) {
         return yes(host::replace_if_unchanged(d, "276.alq", "read", "repaired") == host::ReplaceResult::replaced);
       },
       "true", {{"276.alq", "repaired"}}},
      {"replace_if_unchanged compares the opened directory's file", {{"276.alq", "other"}}, {{"276.alq", "read"}},
       [](const Directory& d) {
         return yes(host::replace_if_unchanged(d, "276.alq", "read", "repaired") == host::ReplaceResult::changed);
       },
       "true", {{"276.alq", "other"}}},
      {"replace_if_unchanged in a subdirectory: the temporary goes beside the file",
       {{"sub/276.alq", "read"}}, {{"sub/276.alq", "read"}},
       [](const Directory& d) {
         // Where the temporary is just before the rename, looked for in the
         // opened directory by the name the kernel knows it by.
         std::string seen;
         auto look = [&] {
           char path[4096];
           const ssize_t k = readlink(("/proc/self/fd/" + std::to_string(d.fd())).c_str(), path, sizeof path);
           if (k <= 0) return false;
           const std::string root(path, static_cast<std::size_t>(k));
           for (const auto& [name, bytes] : snapshot(root))
             if (name.find(".seqaudit-") != std::string::npos) seen += name.substr(0, name.find(".seqaudit-"));
           return true;
         };
         const bool replaced = host::replace_if_unchanged(d, "sub/276.alq", "read", "repaired", look) ==
                               host::ReplaceResult::replaced;
         return yes(replaced) + " temporary in " + seen;
       },
       "true temporary in sub/", {{"sub", "<directory>"}, {"sub/276.alq", "repaired"}}},
      {"finish_cut_line, append_line and sync_log", {{"deb.txt", "cut"}}, {{"deb.txt", "cut"}},
       [](const Directory& d) {
         return yes(host::finish_cut_line(d, "deb.txt") && host::append_line(d, "deb.txt", "7.alq\n") &&
                    host::sync_log(d, "deb.txt"));
       },
       "true", {{"deb.txt", "cut\n7.alq\n"}}},
      {"append_line creating the log", {}, {{"deb.txt", "working"}},
       [](const Directory& d) { return yes(host::append_line(d, "deb.txt", "7.alq\n")); }, "true",
       {{"deb.txt", "7.alq\n"}}},
      {"OpenLog", {{"deb.txt", "cut"}}, {{"deb.txt", "cut"}},
       [](const Directory& d) {
         host::OpenLog log(d, "deb.txt");
         bool ok = log.append("7.alq\n") && log.append("8.alq\n") && log.close();
         return yes(ok && log.append("9.alq\n"));
       },
       "true", {{"deb.txt", "cut\n7.alq\n8.alq\n9.alq\n"}}},
      {"remove_abandoned_temporaries", {{".seqaudit-a1B2c3", "x"}, {"2.alq", "a"}},
       {{".seqaudit-a1B2c3", "x"}},
       [](const Directory& d) {
         host::remove_abandoned_temporaries(d);
         return std::string("done");
       },
       "done", {{"2.alq", "a"}}},
      {"regular_files", {{"2.alq", "a"}, {".hidden", ""}}, {{"3.alq", "b"}},
       [](const Directory& d) {
         std::vector<std::string> names;
         return host::regular_files(d, names) ? joined(names) : "?";
       },
       ".hidden;2.alq;", {{"2.alq", "a"}, {".hidden", ""}}},
      {"find_ignoring_case", {{"primetab.bin", ""}}, {{"PRIMETAB.BIN", ""}},
       [](const Directory& d) { return host::find_ignoring_case(d, "./", "PRIMETAB.BIN").value_or("?"); },
       "./primetab.bin", {{"primetab.bin", ""}}},
      {"directory_writable", {{"sub/x", ""}}, {},
       [](const Directory& d) { return yes(host::directory_writable(d, "sub")); }, "true",
       {{"sub", "<directory>"}, {"sub/x", ""}}},
      {"read_prime_table_file finds the table in the opened directory's parent", {},
       {{"PRIMETAB.BIN", "table in the working directory"}},
       [](const Directory& d) {
         std::string bytes;
         return host::read_prime_table_file(d, "PRIMETAB.BIN", 100, bytes) ? bytes : "?";
       },
       "table beside the opened directory", {}},
  };
  for (const Case& c : cases) {
    Trees trees;
    auto seed = [](const std::string& root, const Files& files) {
      for (const auto& [name, bytes] : files) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
        write_file(root + "/" + name, bytes);
      }
    };
    seed(trees.audited, c.audited);
    seed(trees.working, c.working);
    const std::map<std::string, std::string> working_before = snapshot(trees.working_root.path());
    std::optional<Directory> dir = Directory::open(trees.audited);
    ASSERT_TRUE(dir.has_value()) << c.what;
    std::string result;
    {
      WorkingDirectory elsewhere(trees.working);
      result = c.call(*dir);
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(snapshot(trees.audited), c.audited_after) << c.what;
    EXPECT_EQ(snapshot(trees.working_root.path()), working_before) << c.what;
  }
}

// The path forms still resolve against the working directory at the call.
TEST(DirectoryForms, ThePathFormsStillResolveAgainstTheWorkingDirectory) {
  Trees trees;
  write_file(trees.working + "/276.alq", "read");
  write_file(trees.audited + "/276.alq", "read");
  {
    WorkingDirectory there(trees.working);
    EXPECT_EQ(host::replace_if_unchanged("276.alq", "read", "repaired"), host::ReplaceResult::replaced);
    EXPECT_TRUE(host::append_line("deb.txt", "276.alq\n"));
    std::string bytes;
    EXPECT_TRUE(host::read_prime_table_file("PRIMETAB.BIN", 100, bytes));
    EXPECT_EQ(bytes, "table beside the working directory");
  }
  EXPECT_EQ(read_file(trees.working + "/276.alq"), "repaired");
  EXPECT_EQ(read_file(trees.working + "/deb.txt"), "276.alq\n");
  EXPECT_EQ(snapshot(trees.audited), (std::map<std::string, std::string>{{"276.alq", "read"}}));
}

TEST(Directory, OpensOnlyDirectoriesAndTellsTheirIdentity) {
  TempDir root;
  std::filesystem::create_directory(root / "a");
  std::filesystem::create_directory(root / "b");
  std::filesystem::create_directory_symlink(root / "a", root / "link");
  write_file(root / "file", "");

  errno = 0;
  EXPECT_FALSE(host::Directory::open(root / "missing").has_value());
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(host::Directory::open(root / "file").has_value());
  EXPECT_EQ(errno, ENOTDIR);

  std::optional<host::Directory> a = host::Directory::open(root / "a");
  std::optional<host::Directory> link = host::Directory::open(root / "link");
  std::optional<host::Directory> b = host::Directory::open(root / "b");
  ASSERT_TRUE(a && link && b);
  ASSERT_TRUE(a->identity().has_value());
  EXPECT_EQ(a->identity(), link->identity());
  EXPECT_NE(a->identity(), b->identity());
  {
    WorkingDirectory there(root / "b");
    EXPECT_EQ(host::Directory::working().fd(), AT_FDCWD);
    EXPECT_EQ(host::Directory::working().identity(), b->identity());
  }
}

TEST(Directory, AMovedHandleKeepsTheDirectoryAndClosesItOnce) {
  TempDir root;
  std::filesystem::create_directory(root / "a");
  std::optional<host::Directory> opened = host::Directory::open(root / "a");
  ASSERT_TRUE(opened);
  const int fd = opened->fd();
  host::Directory moved = std::move(*opened);
  EXPECT_EQ(moved.fd(), fd);
  EXPECT_EQ(opened->fd(), -1);
  opened.reset();  // the moved-from handle owns nothing to close
  EXPECT_NE(fcntl(fd, F_GETFD), -1);

  // Renamed after it was opened, the directory is still the one reached.
  std::filesystem::rename(root / "a", root / "renamed");
  EXPECT_TRUE(host::append_line(moved, "deb.txt", "x\n"));
  EXPECT_EQ(read_file(root / "renamed/deb.txt"), "x\n");

  {
    host::Directory last = std::move(moved);
    moved = host::Directory::working();  // assigning over a moved-from handle closes nothing
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed with the last handle that owned it
  {
    // The working directory's handle closes nothing when it goes.
    host::Directory working = host::Directory::working();
  }
  EXPECT_EQ(moved.fd(), AT_FDCWD);
}

// The lock is on the directory itself, whichever handle names it: one held
// through another descriptor, of this process or another, makes it busy;
// taken, it outlasts the handle it was taken through and lasts as long as
// the lock kept.
TEST(LockDirectory, TheOpenedDirectoryIsLockedWhateverHandleNamesIt) {
  Trees trees;
  std::optional<host::Directory> holder = host::Directory::open(trees.audited);
  std::optional<host::Directory> other = host::Directory::open(trees.audited);
  ASSERT_TRUE(holder && other);
  ASSERT_EQ(flock(holder->fd(), LOCK_EX | LOCK_NB), 0);
  std::optional<host::Directory> lock;
  {
    WorkingDirectory elsewhere(trees.working);
    EXPECT_EQ(host::lock_directory(*other, lock), host::DirectoryLock::busy);
    EXPECT_FALSE(lock);
  }
  ASSERT_EQ(flock(holder->fd(), LOCK_UN), 0);

  testsupport::RunResult r = testsupport::run_in_child([&] {
    WorkingDirectory elsewhere(trees.working);
    auto first = host::Directory::open(trees.audited);
    auto second = host::Directory::open(trees.audited);
    std::optional<host::Directory> first_lock;
    std::optional<host::Directory> second_lock;
    const bool held_first = host::lock_directory(*first, first_lock) == host::DirectoryLock::held;
    // A second run in this process is kept out as one in another would be.
    const bool busy_second = host::lock_directory(*second, second_lock) == host::DirectoryLock::busy;
    first.reset();
    second.reset();
    // Another open of the directory, as another run's would be.
    int fd = open(trees.audited.c_str(), O_RDONLY | O_DIRECTORY);
    const bool still_locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    first_lock.reset();
    const bool given_up = flock(fd, LOCK_EX | LOCK_NB) == 0;
    int working = open(".", O_RDONLY | O_DIRECTORY);
    const bool working_free = flock(working, LOCK_EX | LOCK_NB) == 0;
    std::printf("%d %d %d %d %d", held_first, busy_second, still_locked, given_up, working_free);
  });
  EXPECT_EQ(r.out, "1 1 1 1 1");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
