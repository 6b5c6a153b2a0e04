// A run that is killed at any moment, or that meets a full disk, leaves every
// sequence file whole: as it was, or as its complete repair with the
// check-log lines of that repair; nothing it leaves behind is taken for a
// sequence file by the next run, which finishes the job.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "robust_support.h"

namespace {

using robust::Launch;
using robust::Outcome;
using robust::Workspace;

std::string word(std::uint16_t w) {
  return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}

bool is_prime(unsigned n) {
  if (n < 2) return false;
  for (unsigned d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

// Words of term tag 4095, which no walk here reaches: they make a file long
// and are written back as they are.
std::string filler(std::size_t words) {
  std::string s;
  for (std::size_t i = 0; i < words; ++i) s += word(static_cast<std::uint16_t>(i % 2 ? 0x0101 : 0xFFF1));
  return s;
}

// Sequence files that all need repairs: start numbers p * q of two primes
// above 256 whose next term p + q + 1 is prime, so that the walk ends at
// term 1. Each file begins with a factor that does not divide its start
// number, so a record is removed and two are inserted.
struct Batch {
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> after;          // as one whole run leaves them
  std::map<std::string, std::vector<std::string>> logged;  // check-log lines by file
  std::size_t output_lines = 0;
};

const Batch& batch() {
  static const Batch b = [] {
    Batch b;
    for (unsigned p = 257; b.before.size() < 60; ++p) {
      if (!is_prime(p)) continue;
      unsigned q = p + 2;
      while (!is_prime(q) || !is_prime(p + q + 1)) ++q;
      const std::string base = std::to_string(static_cast<unsigned long>(p) * q);
      b.before[base + ".alq"] = word(0x0001) + word(65521) + filler(200 + 61 * b.before.size());
    }
    Workspace ws;
    for (const auto& [name, bytes] : b.before) ws.put(name, bytes);
    Outcome o = robust::run({ws.work()});
    EXPECT_EQ(o.status, 0) << o.out;
    b.output_lines = robust::lines_of(o.out).size();
    for (const auto& [name, bytes] : b.before) b.after[name] = ws.get(name);
    for (const std::string& line : robust::lines_of(ws.get("checklog.txt")))
      b.logged[line.substr(0, line.find(':')) + ".alq"].push_back(line);
    return b;
  }();
  return b;
}

bool is_log_or_table(const std::string& name) {
  return name == "checklog.txt" || name == "deb.txt" || name == "primetab.bin";
}

// Kills runs with `args` at many moments; each leaves every file old or
// repaired with its lines logged, and a rerun with the same arguments
// finishes the job.
void kill_at_many_moments(const std::vector<std::string>& args) {
  const Batch& b = batch();
  std::size_t changed = 0;
  for (const auto& [name, bytes] : b.before) changed += b.after.at(name) != bytes;
  ASSERT_EQ(changed, b.before.size()) << "every file of the batch needs a repair";

  constexpr int kTrials = 30;
  int interrupted = 0;
  int mixed = 0;
  for (int t = 0; t < kTrials; ++t) {
    SCOPED_TRACE("trial " + std::to_string(t));
    Workspace ws;
    for (const auto& [name, bytes] : b.before) ws.put(name, bytes);
    {
      robust::Child child({ws.work(), args});
      // Each file's lines come out just before its write-back; the kill
      // lands after a chosen line and a delay of 0 to 1.2 ms.
      child.await_lines(static_cast<std::size_t>(t) * b.output_lines / kTrials, std::chrono::seconds(30));
      std::this_thread::sleep_for(std::chrono::microseconds(300 * (t % 5)));
      child.kill_now();
      interrupted += child.finish(std::chrono::seconds(30)).signaled;
    }

    const std::string log = testsupport::file_exists(ws / "checklog.txt") ? ws.get("checklog.txt") : "";
    int old = 0, repaired = 0;
    for (const auto& [name, bytes] : b.before) {
      const std::string now = ws.get(name);
      if (now == bytes) {
        ++old;
        continue;
      }
      ASSERT_EQ(now, b.after.at(name)) << name << " is neither its old bytes nor its repair";
      ++repaired;
      for (const std::string& line : b.logged.at(name))
        EXPECT_NE(log.find(line + "\n"), std::string::npos) << name << " was repaired without the line " << line;
    }
    mixed += old > 0 && repaired > 0;
    for (const std::string& name : ws.names()) {
      if (b.before.count(name) || is_log_or_table(name)) continue;
      EXPECT_EQ(name[0], '.') << "left behind: " << name;
    }

    const std::string deb = testsupport::file_exists(ws / "deb.txt") ? ws.get("deb.txt") : "";
    Outcome again = robust::run({ws.work(), args});
    EXPECT_EQ(again.status, 0) << again.out;
    std::string visited;
    for (const auto& [name, bytes] : b.before) {
      EXPECT_EQ(ws.get(name), b.after.at(name)) << name;
      visited += name + "\n";
    }
    EXPECT_EQ(ws.get("deb.txt"), deb + visited) << "the second run visits the sequence files and nothing else";
  }
  // The kills must have cut runs short, between files and inside them.
  EXPECT_GE(interrupted, kTrials / 2);
  EXPECT_GE(mixed, kTrials / 3);
}

TEST(Interruption, KilledAtManyMomentsEveryFileIsOldOrRepairedAndARerunFinishes) { kill_at_many_moments({}); }

// Eight files are audited at a time, and the results are committed in the
// order of the names: the guarantees are those of the run without -j.
TEST(Interruption, KilledAtManyMomentsUnderEightJobs) { kill_at_many_moments({"-j", "8"}); }

// A small file system of its own for the working directory, unmounted at the
// end.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& dir, const char* size) : dir_(dir) {
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("mode=0777,size=") + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool grow(const char* size) {
    return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT, (std::string("size=") + size).c_str()) == 0;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(FullDisk, WriteBackThatDoesNotFitKeepsTheOriginalAndEndsTheRun) {
  Workspace ws;
  // The table stays outside the small file system, one of the directories
  // searched for it.
  testsupport::write_file(ws.parent() + "/primetab.bin", robust::prime_table());
  SmallFileSystem fs(ws.work(), "64k");
  if (!fs.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";

  // Sixteen pages: the logs take one each, the small file one, the large
  // file nine, and its repaired copy would need nine more.
  const std::string large = filler(18000);
  const std::string repaired_265367("\x01\x00\x07\x01\x01\x00\xF1\x03", 8);
  ws.put("00265367.alq", "");
  ws.put("0265367.alq", large);
  ws.put("7.alq", "");

  const std::string repairs = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n";
  Outcome o = robust::run({ws.work()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, repairs + "265367:0\n" + repairs + "265367:7\n\nCouldn't write 0265367.alq\n");
  EXPECT_EQ(ws.get("00265367.alq"), repaired_265367);
  EXPECT_EQ(ws.get("0265367.alq"), large);
  EXPECT_EQ(ws.get("deb.txt"), "00265367.alq\n0265367.alq\n");
  EXPECT_EQ(ws.names(), (std::vector<std::string>{"00265367.alq", "0265367.alq", "7.alq", "checklog.txt", "deb.txt"}));

  // With room again, a second run does what the first could not.
  ASSERT_TRUE(fs.grow("1m"));
  o = robust::run({ws.work()});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "265367:0\n" + repairs + "265367:7\n7:0\n");
  EXPECT_EQ(ws.get("0265367.alq"), repaired_265367 + large);
}

}  // namespace
