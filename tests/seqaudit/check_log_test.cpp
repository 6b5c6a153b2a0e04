// The check log as a run writes it: the lines of one file with one write,
// and a run whose standard output is a pipe closed under it, which ends
// once the file whose lines it logged is committed, so that the next run
// logs nothing twice.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Workdir;
using testsupport::RunResult;

// The writes made to one file while it is watched: each write is one
// IN_MODIFY, and the opens and closes between two writes keep them from
// being merged into one event.
class WriteCount {
 public:
  explicit WriteCount(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, path.c_str(), IN_MODIFY | IN_OPEN | IN_CLOSE);
  }
  ~WriteCount() { ::close(fd_); }
  WriteCount(const WriteCount&) = delete;
  WriteCount& operator=(const WriteCount&) = delete;
  int writes() {
    int count = 0;
    alignas(struct inotify_event) char buf[4096];
    ssize_t k;
    while ((k = ::read(fd_, buf, sizeof buf)) > 0) {
      for (char* at = buf; at < buf + k;) {
        const auto* e = reinterpret_cast<const struct inotify_event*>(at);
        if ((e->mask & IN_MODIFY) != 0) ++count;
        at += sizeof(struct inotify_event) + e->len;
      }
    }
    return count;
  }

 private:
  int fd_;
};

// A start number whose term 0 is 2 times the 40 primes from 257 on: its
// empty file gets 40 records inserted, one check-log line each.
mpz_class many_primes(std::string& lines) {
  mpz_class n = 2;
  mpz_class p = 256;
  std::string name;
  std::vector<mpz_class> primes;
  for (int i = 0; i < 40; ++i) {
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    primes.push_back(p);
    n *= p;
  }
  for (const mpz_class& q : primes) lines += n.get_str() + ":0 Factor inserted: " + q.get_str() + "\n";
  return n;
}

TEST(CheckLog, TheLinesOfAFileGoOutInOneWrite) {
  std::string inserted;
  const mpz_class start = many_primes(inserted);
  // 263 inserted, then the two primes above 2^16 of 263 * 1000003 * 1000033
  // not found: the file is left as it was, its two lines logged all the same.
  const mpz_class missing = mpz_class(263) * 1000003 * 1000033;
  const std::string left = missing.get_str() + ":0 Factor inserted: 263\n" + missing.get_str() +
                           ":0 Missing factor > 2^16\n";
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    Workdir dir;
    dir.put(start.get_str() + ".alq", "");
    dir.put(missing.get_str() + ".alq", "");
    dir.put("checklog.txt", "");
    WriteCount count(dir / "checklog.txt");
    testsupport::RunOptions options;
    options.args = {"-j", jobs};
    const RunResult r = dir.run(options);
    EXPECT_EQ(r.status, 0);
    // The files in the order of their names.
    EXPECT_EQ(dir.get("checklog.txt"), left + inserted);
    EXPECT_EQ(count.writes(), 2) << "one write for each file with findings";
  }
}

TEST(CheckLog, APipeClosedUnderTheRunEndsItAfterTheCommitOfAFile) {
  // Under many names, files that each need two lines: `seqaudit | head -c1`
  // closes the pipe after the first byte, while the run is at one of them.
  Workdir dir;
  std::vector<std::string> names;
  for (int zeros = 0; zeros < 40; ++zeros) {
    names.push_back(std::string(zeros, '0') + "265367.alq");
    dir.put(names.back(), "");
  }
  // The order of the run.
  std::sort(names.begin(), names.end());
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"-c", "(\"$0\"; echo $? > ../status) | head -c1 > /dev/null", testsupport::built("seqaudit")};
  const RunResult r = testsupport::run("/bin/sh", options);
  ASSERT_EQ(r.status, 0);
  const std::string status = testsupport::read_file(dir / "../status");
  // Standard output closed before the run ended: a write error, never the
  // pipe's signal. (A run faster than head may finish first.)
  EXPECT_TRUE(status == "1\n" || status == "0\n") << status;
  if (status == "1\n") {
    EXPECT_NE(r.err.find("seqaudit: write error on standard output\n"), std::string::npos) << r.err;
  }

  // Every file repaired has its lines logged, and no other file has.
  const std::string log = dir.has("checklog.txt") ? dir.get("checklog.txt") : "";
  auto lines_of = [](const std::string& name) {
    const std::string base = name.substr(0, name.size() - 4);
    return base + ":0 Factor inserted: 263\n" + base + ":0 Factor inserted: 1009\n";
  };
  std::string expected;
  std::string rest;
  for (const std::string& name : names) {
    if (dir.get(name).empty()) {
      rest += lines_of(name);
      continue;
    }
    EXPECT_EQ(dir.get(name), std::string("\x01\x00\x07\x01\x01\x00\xF1\x03", 8));
    expected += lines_of(name);
  }
  EXPECT_EQ(log, expected);

  // So the next run logs the lines of the files left, once.
  ::unlink((dir / "checklog.txt").c_str());
  const RunResult again = dir.run();
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(dir.has("checklog.txt") ? dir.get("checklog.txt") : "", rest);
}

}  // namespace
