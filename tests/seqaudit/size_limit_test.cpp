// Files of any length with --no-size-limit: those of 64000 bytes or more are
// audited like any other, up to the cap that protects memory; without the
// option they end the run as always.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "audit/sequence_file.h"
#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Records;
using audittest::Workdir;
using testsupport::RunResult;

RunResult run_with(const Workdir& dir, const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.args = args;
  return dir.run(options);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Words of term tag 4095, which no walk here reaches.
std::string filler(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += s.size() % 2 ? '\xFF' : '\xF0';
  return s;
}

TEST(SizeLimit, EveryRecordStoredManyTimesOverIsReducedToOne) {
  const Records& clean = audittest::real_sequences().at("2040");
  Records repeated;
  std::size_t records = 0;
  for (const auto& [term, list] : clean)
    for (int copy = 0; copy < 400; ++copy)
      for (const auto& r : list) {
        repeated[term].push_back(r);
        records += copy == 0;
      }
  const std::string bytes = audittest::file_bytes(repeated);
  ASSERT_GE(bytes.size(), 200000u);

  Workdir dir;
  dir.put("2040.alq", bytes);
  RunResult r = dir.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error: buffer too small\n");
  EXPECT_EQ(dir.get("2040.alq"), bytes);

  r = run_with(dir, {"--no-size-limit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count_of(r.out, " Doubly represented factor removed\n"), 399 * records);
  EXPECT_EQ(count_of(dir.get("checklog.txt"), " Doubly represented factor ("), 399 * records);
  EXPECT_EQ(dir.get("2040.alq"), audittest::file_bytes(clean));
}

TEST(SizeLimit, MissingSmallPrimesAreInsertedIntoALongFile) {
  // The records of primes below 2^16 left out, and each of the others
  // stored a thousand times: the long file is repaired as the short one
  // with each record once, and its check log is that file's, but for the
  // copies removed.
  const Records& clean = audittest::real_sequences().at("2040");
  Records sparse, damaged;
  std::size_t left_out = 0, kept = 0;
  for (const auto& [term, list] : clean) {
    for (const audittest::Words& r : list) {
      if (r.size() == 2) {
        ++left_out;
        continue;
      }
      ++kept;
      sparse[term].push_back(r);
      for (int copy = 0; copy < 1000; ++copy) damaged[term].push_back(r);
    }
  }
  ASSERT_GT(left_out, 20u);
  const std::string bytes = audittest::file_bytes(damaged);
  ASSERT_GE(bytes.size(), 200000u);

  Workdir short_file;
  short_file.put("2040.alq", audittest::file_bytes(sparse));
  ASSERT_EQ(short_file.run().status, 0);
  const std::string short_log = short_file.get("checklog.txt");
  ASSERT_GE(count_of(short_log, " Factor inserted: "), left_out);

  Workdir dir;
  dir.put("2040.alq", bytes);
  RunResult r = run_with(dir, {"--no-size-limit", "-j", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.get("2040.alq"), short_file.get("2040.alq"));
  std::string log, copies;
  std::istringstream lines(dir.get("checklog.txt"));
  for (std::string line; std::getline(lines, line);)
    (line.find(" Doubly represented factor (") == std::string::npos ? log : copies) += line + "\n";
  EXPECT_EQ(log, short_log);
  EXPECT_EQ(count_of(copies, "\n"), 999 * kept);
}

TEST(SizeLimit, TheFileThatEndsTheRunIsNamedWithTheOptionThatAuditsIt) {
  // Standard output keeps the message it always had; standard error says
  // which file it was, the same under -j.
  const std::string big = filler(71234);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-j", "4"}}) {
    SCOPED_TRACE(args.size());
    Workdir dir;
    dir.put("265367.alq", "");
    dir.put("7.alq", big);
    dir.put("9.alq", "");
    RunResult r = run_with(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\nError: buffer too small\n");
    EXPECT_EQ(r.err, "seqaudit: 7.alq is 71234 bytes; --no-size-limit audits files up to 64 MiB\n");
    EXPECT_EQ(dir.get("deb.txt"), "265367.alq\n7.alq\n");
    EXPECT_EQ(dir.get("7.alq"), big);

    std::vector<std::string> lifted = args;
    lifted.push_back("--no-size-limit");
    r = run_with(dir, lifted);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "265367:0\n7:0\n9:0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.get("7.alq"), big);
  }
}

TEST(SizeLimit, TheCapThatProtectsMemory) {
  const std::size_t cap = audit::kNoSizeLimitBytes;
  Workdir dir;
  dir.put("7.alq", filler(cap - 1));
  dir.put("8.alq", "");
  ASSERT_EQ(::truncate((dir / "8.alq").c_str(), static_cast<off_t>(cap)), 0);
  RunResult r = run_with(dir, {"--no-size-limit"});
  EXPECT_EQ(r.status, 1);
  const std::string out = r.out;
  EXPECT_EQ(out.substr(out.find("7:0\n")), "7:0\nError: 8.alq is 64 MiB or more, too large to audit\n");
  EXPECT_EQ(::access((dir / "8.alq").c_str(), F_OK), 0);
}

}  // namespace
