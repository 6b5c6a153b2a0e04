// Memory under -j is bounded by the run's budget in bytes, whatever the
// files hold: a run with -j holds at most its budget more than the run
// without it, and shows and writes the same. Where memory or threads run
// out all the same (a tight ulimit -v), the run ends with one line and
// status 1, every file as it was or completely repaired.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Workdir;
using testsupport::RunResult;

using testsupport::kSanitized;

using Files = std::map<std::string, std::string>;

std::string record(int term, std::uint16_t factor) {
  const std::uint16_t header = static_cast<std::uint16_t>(((term & 0xFFF) << 4) | 1);
  return std::string{static_cast<char>(header & 0xFF), static_cast<char>(header >> 8),
                     static_cast<char>(factor & 0xFF), static_cast<char>(factor >> 8)};
}

std::string repeated(const std::string& bytes, std::size_t times) {
  std::string all;
  all.reserve(bytes.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += bytes;
  return all;
}

// Words of term tag 4095, which no walk here reaches.
std::string filler(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += s.size() % 2 ? '\xFF' : '\xF0';
  return s;
}

struct Ran {
  RunResult result;
  Files files;  // every file afterwards
};

Ran run_on(const Files& files, std::vector<std::string> args, std::optional<long> address_space = {}) {
  Workdir dir;
  for (const auto& [name, bytes] : files) dir.put(name, bytes);
  testsupport::RunOptions options;
  options.args = std::move(args);
  options.address_space_limit = address_space;
  Ran ran{dir.run(options), {}};
  for (const std::string& name : dir.names())
    if (name != "primetab.bin") ran.files[name] = dir.get(name);
  return ran;
}

// A run's output and files as their sizes and hashes. The runs are measured
// by their peak resident set, which counts from the fork, so the test holds
// little while they run: each file is made as it is written, and only its
// hash is kept.
struct Digest {
  int status;
  long peak_rss_kib;
  std::map<std::string, std::pair<std::size_t, std::size_t>> texts;  // standard output and files
};

using LayOut = std::function<void(const Workdir&)>;

Digest digest_of(const LayOut& lay_out, std::vector<std::string> args) {
  Workdir dir;
  lay_out(dir);
  testsupport::RunOptions options;
  options.args = std::move(args);
  RunResult result = dir.run(options);
  Digest d{result.status, result.peak_rss_kib, {}};
  auto keep = [&](const std::string& name, const std::string& bytes) {
    d.texts[name] = {bytes.size(), std::hash<std::string>{}(bytes)};
  };
  keep("standard output", result.out);
  result = RunResult{};
  for (const std::string& name : dir.names())
    if (name != "primetab.bin") keep(name, dir.get(name));
  return d;
}

TEST(Memory, UnderJobsARunHoldsAtMostItsBudgetMoreThanWithout) {
  struct Row {
    const char* what;
    LayOut lay_out;
    long budget;
  };
  const Row rows[] = {
      // 526 = 2 * 263. A file of 1 MiB that stores the factor 263 of term 0
      // 262,144 times: every copy but the first is removed and logged. With
      // it, 63 files of 4,096 copies each, so that 64 workers hold findings
      // at once.
      {"duplicate records",
       [](const Workdir& dir) {
         dir.put("526.alq", repeated(record(0, 263), 262144));
         for (int zeros = 1; zeros < 64; ++zeros)
           dir.put(std::string(zeros, '0') + "526.alq", repeated(record(0, 263), 4096));
       },
       1 << 20},
      // The perfect number 33550336 = 2^12 * 8191 is its own next term.
      // Records of 8191, each tagged 4095 terms after the one before, make
      // the walk step through 4095 terms for each: 8.2 million terms from
      // 8,000 bytes.
      {"a long walk",
       [](const Workdir& dir) {
         std::string long_walk;
         for (int i = 0, tag = 0; i < 2000; ++i, tag = (tag + 4095) % 4096) long_walk += record(tag, 8191);
         dir.put("33550336.alq", long_walk);
         dir.put("7.alq", "");
       },
       1 << 20},
      // Files of 2 MiB, each held about four times over while it is walked:
      // a few of them fit the budget at once.
      {"large files",
       [](const Workdir& dir) {
         for (int zeros = 0; zeros < 64; ++zeros) dir.put(std::string(zeros, '0') + "7.alq", filler(2 << 20));
       },
       16 << 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::string> options = {"--no-size-limit", "--memory=" + std::to_string(row.budget)};
    const Digest alone = digest_of(row.lay_out, options);
    ASSERT_EQ(alone.status, 0);
    ASSERT_GT(alone.texts.at("standard output").first, 0u);
    for (const char* jobs : {"2", "64"}) {
      SCOPED_TRACE(jobs);
      std::vector<std::string> args = options;
      args.insert(args.end(), {"-j", jobs});
      const Digest spread = digest_of(row.lay_out, args);
      EXPECT_EQ(spread.status, 0);
      EXPECT_EQ(spread.texts, alone.texts);
      // Beyond the budget: the stacks and allocator arenas of the threads.
      if (!kSanitized) {
        EXPECT_LE(spread.peak_rss_kib, alone.peak_rss_kib + row.budget / 1024 + 4096)
            << "the run without -j took " << alone.peak_rss_kib << " KiB";
      }
    }
  }
}

TEST(Memory, JobsFitWhereTheRunWithoutThemDoes) {
  if (kSanitized) GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
  // What -j itself takes (the threads' stacks and heaps) is small beside
  // the file the run without -j has room for: one of 60 MiB and one of
  // 4 MiB under 256 MiB of address space.
  const Files files = {{"2000.alq", filler(60 << 20)}, {"2002.alq", filler(4 << 20)}};
  const Ran alone = run_on(files, {"--no-size-limit"}, 256L << 20);
  ASSERT_EQ(alone.result.status, 0) << alone.result.out;
  for (const char* jobs : {"2", "8"}) {
    SCOPED_TRACE(jobs);
    const Ran spread = run_on(files, {"--no-size-limit", "-j", jobs, "--memory=1"}, 256L << 20);
    EXPECT_EQ(spread.result.status, 0);
    EXPECT_EQ(spread.result.out, alone.result.out);
    EXPECT_TRUE(spread.files == alone.files);
  }
}

TEST(Memory, RunsOutOfMemoryOrThreadsEndWithOneLine) {
  if (kSanitized) GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
  constexpr long kLimit = 150L << 20;
  const std::string repairs = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n";
  const std::string repaired("\x01\x00\x07\x01\x01\x00\xF1\x03", 8);

  // A file to repair, then one of 50 MiB to repair that does not fit in
  // memory (its audit holds it three times over), then one never reached.
  const std::string large = filler(50 << 20);
  const Files files = {{"0265367.alq", ""}, {"265367.alq", large}, {"7.alq", ""}};
  for (const std::vector<std::string>& jobs :
       {std::vector<std::string>{}, std::vector<std::string>{"-j", "2"}, std::vector<std::string>{"-j", "8"}}) {
    SCOPED_TRACE(jobs.empty() ? "one at a time" : jobs.back());
    std::vector<std::string> args = {"--no-size-limit"};
    args.insert(args.end(), jobs.begin(), jobs.end());
    const Ran ran = run_on(files, args, kLimit);
    EXPECT_EQ(ran.result.status, 1);
    EXPECT_EQ(ran.result.out, repairs + "265367:0\n\nOut of memory while auditing 265367.alq\n");
    EXPECT_EQ(ran.files, (Files{{"0265367.alq", repaired},
                                {"265367.alq", large},
                                {"7.alq", ""},
                                {"checklog.txt", "0" + repairs.substr(0, repairs.find('\n') + 1) + "0" +
                                                     repairs.substr(repairs.find('\n') + 1)},
                                {"deb.txt", "0265367.alq\n265367.alq\n"}}));
  }

  // More jobs than the address space has room for the stacks of.
  Files many;
  for (int start = 100; start < 400; ++start) many[std::to_string(start) + ".alq"] = "";
  const Ran ran = run_on(many, {"-j", "256"}, kLimit);
  EXPECT_EQ(ran.result.status, 1);
  EXPECT_EQ(ran.result.out, "\nCouldn't start 256 jobs\n");
  EXPECT_EQ(ran.files, many);
}

}  // namespace
