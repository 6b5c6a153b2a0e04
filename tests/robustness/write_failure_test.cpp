// Writes that fail as a user meets them: a file-size limit (`ulimit -f`,
// its signal at the default a shell leaves), a standard output that is a
// full disk or a pipe whose reader has gone, and logs whose last line an
// earlier failure cut short. Every program says what it could not write,
// ends with status 1, and leaves every file either as it was or complete,
// with no temporary behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "robust_support.h"

namespace {

using robust::Workspace;
using testsupport::built;
using testsupport::RunOptions;
using testsupport::RunResult;

// Two records of two little-endian words, a header and a prime: 0x0001 tags term 0 with one word
// of value, then 0x0107 = 263, and again 0x0001 with 0x03F1 = 1009. The length 8 is given because
// the bytes contain zeros, at which a plain C string would end.
const std::string kRepaired265367("\x01\x00\x07\x01\x01\x00\xF1\x03", 8);
const std::string kRepairLines = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n";
// What seqload makes of the text: 1009, the last factor, needs no record.
const std::string kLoaded265367("\x01\x00\x07\x01", 4);
// Each term is the sum of the proper divisors of the one before: 265367 = 263 * 1009 gives 264 *
// 1010 - 265367 = 1273, and so on down to the prime 3.
const std::string kText265367 =
    "0 .   265367 = 263 * 1009\n1 .   1273 = 19 * 67\n2 .   87 = 3 * 29\n3 .   33 = 3 * 11\n"
    "4 .   15 = 3 * 5\n5 .   9 = 3^2\n6 .   4 = 2^2\n7 .   3 = 3\n";
const std::string kPrimegenOut = "Generating Prime Table\n 2 3 5 7 11 13 17 19 23 29\n 65479 65497 65519 65521\n";

// Words of term tag 4095, which no walk here reaches: they only make a file
// long.
std::string filler(std::size_t bytes) {
  // Choosing the byte by the parity of the length gives the little-endian word 0xFFF0, with tag
  // 4095 in its upper twelve bits. An even `bytes` keeps the last word whole.
  std::string s;
  while (s.size() < bytes) s += s.size() % 2 ? '\xFF' : '\xF0';
  return s;
}

// Whole lines of a log written by earlier runs, `bytes` long.
std::string old_log(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += "7:0 Factor inserted: 263\n";
  // The lines are 25 bytes long, so 200 gives eight whole ones; a length such as 110 leaves the
  // last line cut to 9 characters but still ended. `bytes` must be at least 1, since bytes - 1 is
  // unsigned.
  return s.substr(0, bytes - 1) + "\n";
}

// What the working directory holds besides the prime table: each name with
// its bytes, or nullopt where any content will do.
using Contents = std::map<std::string, std::optional<std::string>>;

void expect_holds(const Workspace& dir, const Contents& expected) {
  std::vector<std::string> names = {"primetab.bin"};
  for (const auto& [name, bytes] : expected) names.push_back(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.names(), names);  // no temporary, nothing half made
  for (const auto& [name, bytes] : expected) {
    // A missing file has already failed the comparison of names, which does not end the test, so
    // it is passed over here instead of being read.
    if (bytes && testsupport::file_exists(dir / name)) {
      EXPECT_EQ(dir.get(name), *bytes) << name;
    }
  }
  // For primegen this shows that the table is the old one or an equal new one, not a cut one.
  EXPECT_EQ(dir.get("primetab.bin"), robust::prime_table());
}

RunResult run_in(const Workspace& dir, const std::string& program, const std::vector<std::string>& args,
                 RunOptions options = {}) {
  // The options come by value, so a caller's limits stay while directory and arguments are set
  // here; the working directory lets the tests name files without a path.
  options.cwd = dir.work();
  options.args = args;
  return testsupport::run(built(program), options);
}

TEST(FileSizeLimit, EveryProgramNamesWhatItCouldNotWriteAndLeavesItAsItWas) {
  // The write-back that does not fit is a test of the batch; here the logs
  // meet the limit, and so does every companion program.
  const std::string checklog = old_log(200);
  const std::string deb = old_log(100);
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    Contents before;
    // In bytes, for each file on its own: 200 + 10 lets a log of 200 bytes take ten more,
    // "265367:0 F".
    long limit;
    std::string out, err;
    Contents after;
  };
  // The order of the writes shows in what remains. The run log takes a file's name first, so a cut
  // there leaves no check log at all; the check log comes before the write-back, so a cut there
  // leaves 265367.alq empty. Under -j 2 the second file, 7.alq, then gets no line in the run log.
  const Case cases[] = {
      {"seqaudit, the check log cut in its first new line",
       "seqaudit",
       {},
       {{"265367.alq", ""}, {"checklog.txt", checklog}},
       200 + 10,
       "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\n\nCouldn't write checklog.txt\n",
       "",
       {{"265367.alq", ""}, {"checklog.txt", checklog + "265367:0 F"}, {"deb.txt", "265367.alq\n"}}},
      {"seqaudit, the run log cut in its first new line",
       "seqaudit",
       {},
       {{"265367.alq", ""}, {"deb.txt", deb}},
       100 + 4,
       "\nCouldn't write deb.txt\n",
       "",
       {{"265367.alq", ""}, {"deb.txt", deb + "2653"}}},
      {"seqaudit -j 2, the check log cut",
       "seqaudit",
       {"-j", "2"},
       {{"265367.alq", ""}, {"7.alq", ""}, {"checklog.txt", checklog}},
       200 + 10,
       "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\n\nCouldn't write checklog.txt\n",
       "",
       {{"265367.alq", ""}, {"7.alq", ""}, {"checklog.txt", checklog + "265367:0 F"}, {"deb.txt", "265367.alq\n"}}},
      {"seqgen, a new file", "seqgen", {"138", "60"}, {}, 8, "", "Couldn't write 138.alq: File too large\n", {}},
      {"seqload, a new file",
       "seqload",
       {"265367.elf"},
       {{"265367.elf", kText265367}},
       2,
       "",
       "265367.elf: couldn't write 265367.alq: File too large\n",
       {{"265367.elf", kText265367}}},
      {"seqdump -o over a file that stays",
       "seqdump",
       {"-o", "out.txt", "265367.alq"},
       {{"265367.alq", kRepaired265367}, {"out.txt", "kept\n"}},
       100,
       "",
       "Couldn't write out.txt: File too large\n",
       {{"265367.alq", kRepaired265367}, {"out.txt", "kept\n"}}},
      {"primegen over the table", "primegen", {}, {}, 8, kPrimegenOut + "\nCouldn't write primetab.bin\n", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace dir;
    // Dereferenced unchecked: nullopt serves only for contents expected afterwards, so a `before`
    // must give the bytes of each file.
    for (const auto& [name, bytes] : c.before) dir.put(name, *bytes);
    RunOptions options;
    options.file_size_limit = c.limit;
    const RunResult r = run_in(dir, c.program, c.args, options);
    // Writing past the limit raises SIGXFSZ, which kills a process by default, so this passes only
    // if the program meets a failed write instead.
    EXPECT_FALSE(r.signaled);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    expect_holds(dir, c.after);
  }
}

TEST(FileSizeLimit, ALogCutByTheLimitIsFinishedByTheNextRun) {
  Workspace dir;
  dir.put("265367.alq", "");
  dir.put("7.alq", "");
  RunOptions options;
  // The first check-log line takes 30 bytes, which leaves 10 for "265367:0 F"; the run log needs
  // 11.
  options.file_size_limit = 40;  // the run log fits, the second check-log line does not
  RunResult r = run_in(dir, "seqaudit", {}, options);
  ASSERT_EQ(r.status, 1);
  ASSERT_EQ(dir.get("checklog.txt"), "265367:0 Factor inserted: 263\n265367:0 F");

  r = run_in(dir, "seqaudit", {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kRepairLines + "265367:0\n7:0\n");
  // The first run did not write its repair back, so the second finds 265367.alq empty again and
  // logs both lines anew after ending the cut one. That is why 263 is logged twice here and the
  // name stands twice in the run log.
  EXPECT_EQ(dir.get("checklog.txt"), "265367:0 Factor inserted: 263\n265367:0 F\n" + kRepairLines);
  EXPECT_EQ(dir.get("deb.txt"), "265367.alq\n265367.alq\n7.alq\n");
  EXPECT_EQ(dir.get("265367.alq"), kRepaired265367);
}

TEST(UnwritableOutput, EveryProgramEndsWithStatusOneAndItsWorkDone) {
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    Contents before;
    std::string err;
    Contents after;
  };
  // The write error decides the status: even the dry run, which ends with 2 when it finds repairs,
  // ends with 1. The nullopt for 138.alq means that the file must exist but its bytes are not
  // compared.
  const Case cases[] = {
      {"seqaudit repairing",
       "seqaudit",
       {},
       {{"265367.alq", ""}},
       "seqaudit: write error on standard output\n",
       {{"265367.alq", kRepaired265367}, {"checklog.txt", kRepairLines}, {"deb.txt", "265367.alq\n"}}},
      // The run ends once the file whose lines could not be shown is
      // committed whole, its lines logged and its repair in place.
      {"seqaudit repairing the first of two files",
       "seqaudit",
       {},
       {{"265367.alq", ""}, {"7.alq", ""}},
       "seqaudit: write error on standard output\n",
       {{"265367.alq", kRepaired265367}, {"7.alq", ""}, {"checklog.txt", kRepairLines}, {"deb.txt", "265367.alq\n"}}},
      {"seqaudit -j 2 repairing the first of two files",
       "seqaudit",
       {"-j", "2"},
       {{"265367.alq", ""}, {"7.alq", ""}},
       "seqaudit: write error on standard output\n",
       {{"265367.alq", kRepaired265367}, {"7.alq", ""}, {"checklog.txt", kRepairLines}, {"deb.txt", "265367.alq\n"}}},
      {"a dry run that would repair (status 2 otherwise)",
       "seqaudit",
       {"-n"},
       {{"265367.alq", ""}},
       "seqaudit: write error on standard output\n",
       {{"265367.alq", ""}}},
      {"seqaudit ended early by a file too large",
       "seqaudit",
       {},
       {{"7.alq", filler(64000)}},
       "seqaudit: 7.alq is 64000 bytes; --no-size-limit audits files up to 64 MiB\n"
       "seqaudit: write error on standard output\n",
       {{"7.alq", filler(64000)}, {"deb.txt", "7.alq\n"}}},
      {"seqaudit --version", "seqaudit", {"--version"}, {}, "seqaudit: write error on standard output\n", {}},
      {"seqdump",
       "seqdump",
       {"265367.alq"},
       {{"265367.alq", kRepaired265367}},
       "seqdump: write error on standard output\n",
       {{"265367.alq", kRepaired265367}}},
      {"seqload",
       "seqload",
       {"265367.elf"},
       {{"265367.elf", kText265367}},
       "seqload: write error on standard output\n",
       {{"265367.elf", kText265367}, {"265367.alq", kLoaded265367}}},
      {"seqgen", "seqgen", {"138", "60"}, {}, "seqgen: write error on standard output\n", {{"138.alq", std::nullopt}}},
      {"primegen", "primegen", {}, {}, "primegen: write error on standard output\n", {}},
  };
  for (const Case& c : cases) {
    // /dev/full can be opened but fails writes with ENOSPC; a pipe without a reader fails them
    // with EPIPE and raises SIGPIPE, which kills by default. Both must end in the same message and
    // status.
    for (const bool full_disk : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (full_disk ? ", to /dev/full" : ", to a pipe nobody reads"));
      Workspace dir;
      for (const auto& [name, bytes] : c.before) dir.put(name, *bytes);
      RunOptions options;
      if (full_disk) options.output_file = "/dev/full";
      options.output_reader_gone = !full_disk;
      const RunResult r = run_in(dir, c.program, c.args, options);
      EXPECT_FALSE(r.signaled);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      expect_holds(dir, c.after);
    }
  }
}

TEST(CutLogLine, IsFinishedOnceBeforeTheRunAppendsItsFirstLine) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Contents logs;  // before the run
    int status;
    Contents after;
  };
  // A log whose last byte is no line end gets one before the first new line, so "2040:2" becomes a
  // line of its own and does not run into "265367:0 Factor inserted: 263". A log that is empty or
  // ends properly gets nothing extra, and a missing one is created.
  const Case cases[] = {
      {"the check log cut", {}, {{"checklog.txt", "2040:2"}}, 0,
       {{"checklog.txt", "2040:2\n" + kRepairLines}, {"deb.txt", "265367.alq\n7.alq\n"}}},
      {"the run log cut", {}, {{"deb.txt", "265367.al"}}, 0,
       {{"checklog.txt", kRepairLines}, {"deb.txt", "265367.al\n265367.alq\n7.alq\n"}}},
      {"both cut, under -j 2", {"-j", "2"}, {{"checklog.txt", "2040:2"}, {"deb.txt", "265367.al"}}, 0,
       {{"checklog.txt", "2040:2\n" + kRepairLines}, {"deb.txt", "265367.al\n265367.alq\n7.alq\n"}}},
      {"whole lines and an empty log stay as they are", {}, {{"checklog.txt", "2040:2 x\n"}, {"deb.txt", ""}}, 0,
       {{"checklog.txt", "2040:2 x\n" + kRepairLines}, {"deb.txt", "265367.alq\n7.alq\n"}}},
      {"a dry run writes nothing", {"-n"}, {{"checklog.txt", "2040:2"}, {"deb.txt", "265367.al"}}, 2,
       {{"checklog.txt", "2040:2"}, {"deb.txt", "265367.al"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace dir;
    dir.put("265367.alq", "");
    dir.put("7.alq", "");
    for (const auto& [name, bytes] : c.logs) dir.put(name, *bytes);
    const RunResult r = run_in(dir, "seqaudit", c.args);
    EXPECT_EQ(r.status, c.status);
    // The console output is the same for all the cases: neither -j, -n nor the state of the logs
    // changes it.
    EXPECT_EQ(r.out, kRepairLines + "265367:0\n7:0\n");
    Contents after = c.after;
    after["7.alq"] = "";
    // Status 0 stands for a run that writes; the dry run ends with 2 and must leave the file
    // empty.
    after["265367.alq"] = c.status == 0 ? kRepaired265367 : "";
    expect_holds(dir, after);
  }
}

TEST(CutLogLine, EachDirectoryOfARunHasItsOwnLogsFinished) {
  Workspace dir;
  const std::string second = dir.root() + "/second";
  std::filesystem::create_directory(second);
  for (const std::string& d : {dir.work(), second}) {
    testsupport::write_file(d + "/primetab.bin", robust::prime_table());
    testsupport::write_file(d + "/265367.alq", "");
    testsupport::write_file(d + "/checklog.txt", "2040:2");
    testsupport::write_file(d + "/deb.txt", "265367.al");
  }
  // Started from the parent of both directories, so logs put in the current directory instead
  // would fail the checks below. run_in does not fit here, since it would set the directory to
  // work().
  RunOptions options;
  options.cwd = dir.root();
  options.args = {dir.work(), second};
  const RunResult r = testsupport::run(built("seqaudit"), options);
  EXPECT_EQ(r.status, 0);
  for (const std::string& d : {dir.work(), second}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(testsupport::read_file(d + "/checklog.txt"), "2040:2\n" + kRepairLines);
    // Finishing only the first directory's logs would leave "265367.al265367.alq" in the second.
    EXPECT_EQ(testsupport::read_file(d + "/deb.txt"), "265367.al\n265367.alq\n");
  }
}

}  // namespace
