// Several directories in one run, each audited as if the run were started
// there; the lock that keeps two runs out of one directory; the temporaries
// that killed runs left behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Workdir;
using testsupport::RunResult;

const std::string kRepaired265367("\x01\x00\x07\x01\x01\x00\xF1\x03", 8);
const std::string kRepairLines = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n";

// Holds a lock on a file or directory as another process would.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

RunResult run_with(const Workdir& dir, std::vector<std::string> args, bool own_program = false) {
  testsupport::RunOptions options;
  options.args = std::move(args);
  return own_program ? dir.run_program(dir.own_program(), options) : dir.run(options);
}

// work/a and work/b hold a sequence file each; the prime table is in work,
// one level up from both.
struct TwoDirectories {
  Workdir dir;
  TwoDirectories() {
    for (const char* sub : {"a", "b"}) {
      std::filesystem::create_directory(dir / sub);
      testsupport::write_file(dir / sub + "/265367.alq", "");
    }
    testsupport::write_file(dir / "b/7.alq", "");
  }
  std::string get(const std::string& path) const { return testsupport::read_file(dir / path); }
};

// Under -j the files of every directory are read and walked ahead while
// those of the directories before them are committed: what the run shows
// and writes is the same.
const std::vector<std::vector<std::string>> kJobs = {{}, {"-j", "4"}};

TEST(Directories, EachIsAuditedInTheOrderGivenWithItsOwnLogs) {
  for (const std::vector<std::string>& jobs : kJobs) {
    SCOPED_TRACE(jobs.empty() ? "one at a time" : "-j 4");
    TwoDirectories t;
    std::vector<std::string> args = jobs;
    args.insert(args.end(), {"b", t.dir / "a"});
    RunResult r = run_with(t.dir, args);
    EXPECT_EQ(r.status, 0);
    // With more than one directory named, each one's lines follow a line
    // with its name, as ls lists them.
    EXPECT_EQ(r.out, "b:\n" + kRepairLines + "265367:0\n7:0\n\n" + t.dir / "a" + ":\n" + kRepairLines + "265367:0\n");
    for (const char* sub : {"a", "b"}) {
      SCOPED_TRACE(sub);
      const std::string d = std::string(sub) + "/";
      EXPECT_EQ(t.get(d + "265367.alq"), kRepaired265367);
      EXPECT_EQ(t.get(d + "checklog.txt"), kRepairLines);
    }
    EXPECT_EQ(t.get("a/deb.txt"), "265367.alq\n");
    EXPECT_EQ(t.get("b/deb.txt"), "265367.alq\n7.alq\n");
    EXPECT_FALSE(t.dir.has("deb.txt"));
    EXPECT_FALSE(t.dir.has("checklog.txt"));
    // The same directory twice is audited twice, the second time as the
    // first left it.
    testsupport::write_file(t.dir / "a/265367.alq", "");
    args = jobs;
    args.insert(args.end(), {"a", "b", "./a"});
    r = run_with(t.dir, args);
    EXPECT_EQ(r.out, "a:\n" + kRepairLines + "265367:0\n\nb:\n265367:0\n7:0\n\n./a:\n265367:0\n");
    EXPECT_EQ(t.get("a/deb.txt"), "265367.alq\n265367.alq\n265367.alq\n");
    EXPECT_EQ(t.get("a/checklog.txt"), kRepairLines + kRepairLines);
    // One directory named: its lines alone, as a run started there shows them.
    args = jobs;
    args.push_back("b");
    const RunResult named = run_with(t.dir, args);
    EXPECT_EQ(named.out, "265367:0\n7:0\n");
    testsupport::RunOptions there;
    there.cwd = t.dir / "b";
    there.args = jobs;
    EXPECT_EQ(testsupport::run(testsupport::built("seqaudit"), there).out, named.out);
  }
}

TEST(Directories, OneThatCannotBeAuditedEndsTheRunThere) {
  struct Row {
    std::string bad;     // made by the row's setup below
    std::string message;
  };
  const Row rows[] = {
      {"missing", "\nCouldn't read the directory missing\n"},
      {"b/7.alq", "\nCouldn't read the directory b/7.alq\n"},
      {"", "\nCouldn't read the directory \n"},
      // A directory opened has its name said before what ends the run.
      {"locked", "\nlocked:\nAnother run of seqaudit is auditing locked\n"},
      // Far from any prime table: the program's own copy has none beside it.
      {"/", "\n/:\n\nCouldn't find PRIMETAB.BIN\n"},
  };
  for (const std::vector<std::string>& jobs : kJobs) {
    for (const Row& row : rows) {
      SCOPED_TRACE("[" + row.bad + "]" + (jobs.empty() ? "" : " -j 4"));
      TwoDirectories t;
      std::filesystem::create_directory(t.dir / "locked");
      HeldLock held(t.dir / "locked");
      ASSERT_TRUE(held.locked());
      std::vector<std::string> args = jobs;
      args.insert(args.end(), {"a", row.bad, "b"});
      RunResult r = run_with(t.dir, args, true);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "a:\n" + kRepairLines + "265367:0\n" + row.message);
      EXPECT_EQ(t.get("a/265367.alq"), kRepaired265367);
      EXPECT_EQ(names_in(t.dir / "b"), (std::vector<std::string>{"265367.alq", "7.alq"}));
      EXPECT_EQ(t.get("b/265367.alq"), "");
    }
  }
}

TEST(Directories, ALockedWorkingDirectoryIsRefusedAndLeftAsItWas) {
  Workdir dir;
  dir.put("265367.alq", "");
  dir.put(".seqaudit-Ab12Cd", "left by a killed run");
  {
    HeldLock held(dir.path());
    ASSERT_TRUE(held.locked());
    RunResult r = dir.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Another run of seqaudit is auditing .\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{".seqaudit-Ab12Cd", "265367.alq", "primetab.bin"}));
    EXPECT_EQ(dir.get("265367.alq"), "");
  }
  // Once the other run is gone, the lock is free again, and nothing of the
  // lock is left in the directory afterwards.
  RunResult r = dir.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"265367.alq", "checklog.txt", "deb.txt", "primetab.bin"}));
}

// Without -j the directory is read for them when it is taken up; with it,
// they are picked out of the listing of its group.
TEST(Directories, TemporariesOfKilledRunsAreRemovedThoseOfLiveWritersKept) {
  for (const bool jobs : {false, true}) {
    SCOPED_TRACE(jobs ? "-j 2" : "one at a time");
    Workdir dir;
    dir.put("7.alq", "");
    dir.put(".seqaudit-Ab12Cd", "left by a killed run");
    dir.put(".seqaudit-being-written", "a writer still holds it");
    dir.put(".seqaudit", "not a temporary");
    dir.put(".other-Ab12Cd", "not ours");
    std::filesystem::create_directory(dir / ".seqaudit-dir");
    std::filesystem::create_symlink(dir / "7.alq", dir / ".seqaudit-link");
    HeldLock writer(dir / ".seqaudit-being-written");
    ASSERT_TRUE(writer.locked());
    testsupport::RunOptions options;
    if (jobs) options.args = {"-j", "2"};
    RunResult r = dir.run(options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "7:0\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{".other-Ab12Cd", ".seqaudit", ".seqaudit-being-written",
                                                     ".seqaudit-dir", ".seqaudit-link", "7.alq", "deb.txt",
                                                     "primetab.bin"}));
  }
}

// A collection kept in many directories: the run holds open only what the
// directory at hand and, under -j, the directories listed with it need, so
// that more directories than the process may open files are audited.
TEST(Directories, MoreThanTheProcessMayOpenFilesAreAuditedInTurn) {
  Workdir dir;
  std::vector<std::string> dirs;
  for (int k = 0; k < 300; ++k) {
    dirs.push_back(std::string("d").append(std::to_string(k)));
    std::filesystem::create_directory(dir / dirs.back());
    testsupport::write_file(dir / dirs.back() + "/265367.alq", "");
  }
  std::string all;
  for (std::size_t k = 0; k < dirs.size(); ++k)
    all += (k == 0 ? "" : "\n") + dirs[k] + ":\n" + kRepairLines + "265367:0\n";
  for (const std::vector<std::string>& jobs : kJobs) {
    SCOPED_TRACE(jobs.empty() ? "one at a time" : "-j 4");
    testsupport::RunOptions options;
    options.args = jobs;
    options.args.insert(options.args.end(), dirs.begin(), dirs.end());
    options.open_files_limit = 64;
    const RunResult r = dir.run(options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, all);
    EXPECT_EQ(testsupport::read_file(dir / "d299/265367.alq"), kRepaired265367);
    for (const std::string& d : dirs) testsupport::write_file(dir / d + "/265367.alq", "");
  }
}

}  // namespace
