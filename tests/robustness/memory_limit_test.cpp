// Every program under an address-space limit (ulimit -v) too tight for what
// it is given: seqload reads a text as a stream, stops at its first wrong
// line and holds of right ones only the file they make, so a text of any
// length fits; the others end with one line, status
// 1 and nothing half-written where memory runs out. The large inputs are
// made here, as the test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "robust_support.h"

namespace {

using robust::Workspace;
using testsupport::RunOptions;
using testsupport::RunResult;

using testsupport::kSanitized;

RunResult run_in(const Workspace& dir, const std::string& program, const std::vector<std::string>& args,
                 long address_space) {
  RunOptions options;
  options.cwd = dir.work();
  options.args = args;
  options.address_space_limit = address_space;
  return testsupport::run(testsupport::built(program), options);
}

TEST(AddressSpaceLimit, SeqloadStopsALongTextAtItsFirstWrongLine) {
  if (kSanitized) GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
  // 64 MiB of 4.26 million lines "I . 4=2^2", wrong from line 2 (the term
  // after 4 is 3): read whole, its lines took 2 GB.
  std::string text;
  text.reserve(64 << 20);
  for (int i = 0; text.size() < (64u << 20) - 100; ++i) text += std::to_string(i) + " . 4=2^2\n";
  Workspace dir;
  dir.put("4.elf", text);
  text = std::string();
  for (long limit : {512L << 20, 64L << 20}) {
    SCOPED_TRACE(limit);
    const RunResult r = run_in(dir, "seqload", {"4.elf"}, limit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "4.elf:2: the term is not sigma(previous) - previous, which is 3\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"4.elf", "primetab.bin"}));
  }
}

TEST(AddressSpaceLimit, SeqloadTakesALongValidTextInTheMemoryOfItsFile) {
  if (kSanitized) GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
  // 64 MiB of 2.35 million right lines, the amicable pair 220, 284 round and
  // round: every line verified, its file three terms of no record, and with
  // --update the existing file's walk held against the lines as they come.
  std::string text;
  text.reserve(64 << 20);
  for (int k = 0; text.size() < (64u << 20) - 100; ++k)
    text += std::to_string(k) + (k % 2 == 0 ? " . 220 = 2^2 * 5 * 11\n" : " . 284 = 2^2 * 71\n");
  const std::string lines = std::to_string(std::count(text.begin(), text.end(), '\n'));
  Workspace dir;
  dir.put("220.elf", text);
  text = std::string();
  const std::string cycle = "220.elf: " + lines + " lines read; the sequence enters a cycle at term 2: term 2 is term 0 again\n";
  RunResult r = run_in(dir, "seqload", {"220.elf"}, 64L << 20);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, cycle + "Wrote 220.alq: 3 terms, a cycle from term 2\n");
  EXPECT_EQ(dir.get("220.alq"), "");
  r = run_in(dir, "seqload", {"--update", "--no-size-limit", "220.elf"}, 64L << 20);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, cycle + "220.elf: 220.alq already covers term 2\n");
}

TEST(AddressSpaceLimit, ProgramsThatRunOutOfMemorySayWhatTheyWereReading) {
  if (kSanitized) GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
  // A sequence file of 60 MiB: words of term tag 4095 after a record of
  // 263 for term 0 of 526 = 2 * 263, which the walks never reach.
  std::string file("\x01\x00\x07\x01", 4);
  file.reserve(60 << 20);
  while (file.size() < (60u << 20)) file += "\xF0\xFF";
  struct Case {
    std::string program;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"seqdump", {"--no-size-limit", "526.alq"}},
      {"seqdump", {"--no-size-limit", "-o", "526.txt", "526.alq"}},
      {"seqdump", {"--summary", "--no-size-limit", "."}},
      {"seqgen", {"--no-size-limit", "--extend", "526.alq", "10"}},
  };
  Workspace dir;
  dir.put("526.alq", file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args[0] + " " + c.args[1]);
    const RunResult r = run_in(dir, c.program, c.args, 128L << 20);
    EXPECT_FALSE(r.signaled);
    EXPECT_EQ(r.status, 1);
    const std::string shown = c.args.back() == "." ? "./526.alq" : "526.alq";
    EXPECT_EQ(r.err, c.program + ": out of memory while reading " + shown + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"526.alq", "primetab.bin"})) << "nothing written";
  }
  EXPECT_EQ(dir.get("526.alq"), file);
}

}  // namespace
