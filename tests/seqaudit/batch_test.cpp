// The program over a whole working directory: which files it visits and in
// which order, the run log, names that are no start numbers, file sizes,
// and every way a run ends early without losing a sequence file.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::file_bytes;
using audittest::Workdir;
using testsupport::RunResult;

const std::string kRepaired265367("\x01\x00\x07\x01\x01\x00\xF1\x03", 8);
const std::string kRepairLines = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n";

// Words with the term tag 4095 are never read by a walk that ends before
// term 4095: they only make a file long.
std::string filler(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += s.size() % 2 ? '\xFF' : '\xF0';
  return s;
}

TEST(Batch, NothingToDo) {
  Workdir dir;
  dir.put("notes.txt", "");
  RunResult r = dir.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"notes.txt", "primetab.bin"}));
}

TEST(Batch, VisitsRegularSequenceFilesInByteOrderAndLogsEachName) {
  Workdir dir;
  dir.put("7.alq", "");
  dir.put("265367.ALQ", "");
  dir.put("11.Alq", "");
  dir.put(".12.alq", "");     // hidden, like the program's own temporaries
  dir.put("13.alq.bak", "");
  std::filesystem::create_directory(dir / "5.alq");
  ASSERT_EQ(mkfifo((dir / "6.alq").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir / "7.alq", dir / "8.alq");

  RunResult r = dir.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "11:0\n265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\n7:0\n");
  EXPECT_EQ(dir.get("deb.txt"), "11.Alq\n265367.ALQ\n7.alq\n");
  EXPECT_EQ(dir.get("265367.ALQ"), kRepaired265367);

  // A second run appends the same names; the repaired file needs nothing.
  r = dir.run();
  EXPECT_EQ(r.out, "11:0\n265367:0\n7:0\n");
  EXPECT_EQ(dir.get("deb.txt"), "11.Alq\n265367.ALQ\n7.alq\n11.Alq\n265367.ALQ\n7.alq\n");
  EXPECT_EQ(dir.get("checklog.txt"),
            "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n");
}

TEST(Batch, NamesThatAreNoStartNumbersAreSkipped) {
  const std::string longest(233, '0');
  const std::vector<std::string> skipped = {
      "0.alq", "000.alq", "1.alq", "01.alq", "12a.alq", "abc.alq", "-5.alq", "+5.alq", " 5.alq", "5 .alq",
      longest + "0276.alq"};  // 237 digits
  Workdir dir;
  const std::string contents("\x01\x00\x03\x00", 4);
  for (const std::string& name : skipped) dir.put(name, contents);
  dir.put(longest + "276.alq", "");  // 236 digits: the start number 276
  dir.put("7.alq", "");

  std::vector<std::string> order = skipped;
  order.push_back(longest + "276.alq");
  order.push_back("7.alq");
  std::sort(order.begin(), order.end());
  std::string out, log, deb;
  for (const std::string& name : order) {
    deb += name + "\n";
    const std::string base = name.substr(0, name.find('.'));
    if (name == "7.alq") {
      out += "7:0\n";
    } else if (name == longest + "276.alq") {
      out += "276:0\n";
    } else {
      out += name + ": not a start number, file skipped\n";
      log += base + ":0 Not a start number, file skipped\n";
    }
  }
  RunResult r = dir.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(dir.get("checklog.txt"), log);
  EXPECT_EQ(dir.get("deb.txt"), deb);
  for (const std::string& name : skipped) EXPECT_EQ(dir.get(name), contents) << name;
}

TEST(Batch, ControlCharactersInNamesCannotForgeLogLines) {
  Workdir dir;
  const std::string name = "7\n276:5 Factor inserted: 263\x7F.alq";
  dir.put(name, "");
  RunResult r = dir.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "7\\x0A276:5 Factor inserted: 263\\x7F.alq: not a start number, file skipped\n");
  EXPECT_EQ(dir.get("checklog.txt"), "7\\x0A276:5 Factor inserted: 263\\x7F:0 Not a start number, file skipped\n");
  EXPECT_EQ(dir.get("deb.txt"), "7\\x0A276:5 Factor inserted: 263\\x7F.alq\n");
}

TEST(Batch, FileSizes) {
  struct Size {
    std::size_t bytes;
    std::string out;
    int status;
  };
  const Size sizes[] = {
      {63998, "7:0\n", 0},
      {63999, "7:0\n", 0},
      {64000, "Error: buffer too small\n", 1},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.bytes);
    Workdir dir;
    const std::string bytes = filler(s.bytes);
    dir.put("7.alq", bytes);
    RunResult r = dir.run();
    EXPECT_EQ(r.out, s.out);
    EXPECT_EQ(r.status, s.status);
    EXPECT_EQ(dir.get("7.alq"), bytes);
  }
}

TEST(Batch, LargestFileGrowsBeyondItsLoadLimit) {
  // 31999 words and an odd byte: two insertions make 32001 words.
  Workdir dir;
  const std::string bytes = filler(63999);
  dir.put("265367.alq", bytes);
  RunResult r = dir.run();
  EXPECT_EQ(r.status, 0);
  // 265367, 1273, 87, 33, 15, 9, 4, 3, then 1.
  EXPECT_EQ(r.out, kRepairLines + "265367:7\n");
  EXPECT_EQ(dir.get("265367.alq"), kRepaired265367 + bytes);
}

TEST(Batch, TooLargeSecondFileEndsTheBatch) {
  Workdir dir;
  dir.put("265367.alq", "");
  const std::string big = filler(64000);
  dir.put("3.alq", big);
  dir.put("7.alq", "");
  RunResult r = dir.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kRepairLines + "265367:0\nError: buffer too small\n");
  EXPECT_EQ(dir.get("deb.txt"), "265367.alq\n3.alq\n");
  EXPECT_EQ(dir.get("265367.alq"), kRepaired265367);
  EXPECT_EQ(dir.get("3.alq"), big);
}

TEST(Batch, UnreadableFileEndsTheBatch) {
  Workdir dir;
  dir.put("276.alq", "");
  dir.put("7.alq", "");
  ASSERT_EQ(chmod((dir / "276.alq").c_str(), 0), 0);
  testsupport::RunOptions options;
  options.as_nobody = true;  // root reads any file
  RunResult r = dir.run_program(dir.own_program(), options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nCouldn't open 276.alq\n");
  EXPECT_EQ(dir.get("deb.txt"), "276.alq\n");
}

TEST(Batch, FailedWriteBackKeepsTheOriginal) {
  Workdir dir;
  const std::string bytes = filler(63999);
  dir.put("265367.alq", bytes);
  dir.put("7.alq", "");
  testsupport::RunOptions options;
  options.file_size_limit = 32768;  // the logs fit, the new file does not
  RunResult r = dir.run(options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kRepairLines + "265367:7\n\nCouldn't write 265367.alq\n");
  EXPECT_EQ(dir.get("265367.alq"), bytes);
  EXPECT_EQ(dir.get("checklog.txt"), "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n");
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"265367.alq", "7.alq", "checklog.txt", "deb.txt", "primetab.bin"}));
}

TEST(Batch, LogThatCannotBeWrittenEndsTheRunBeforeAnyWriteBack) {
  struct Blocked {
    const char* log;
    std::string out;
  };
  // The file's lines are shown before they are written, all in one write.
  for (const Blocked& b :
       {Blocked{"checklog.txt",
                "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\n\nCouldn't write checklog.txt\n"},
        Blocked{"deb.txt", "\nCouldn't write deb.txt\n"}}) {
    SCOPED_TRACE(b.log);
    Workdir dir;
    dir.put("265367.alq", "");
    std::filesystem::create_directory(dir / b.log);
    RunResult r = dir.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, b.out);
    EXPECT_EQ(dir.get("265367.alq"), "");
  }
}

TEST(Batch, ExamplesAreRepairedByOneRun) {
  Workdir dir;
  std::map<std::string, std::string> original;
  for (const auto& e : std::filesystem::directory_iterator(std::string(SEQAUDIT_SOURCE_DIR) + "/examples"))
    original[e.path().filename().string()] = testsupport::read_file(e.path().string());
  for (const auto& [name, bytes] : original) dir.put(name, bytes);
  RunResult first = dir.run();
  ASSERT_EQ(first.status, 0);
  const std::set<std::string> rewritten = {"2040.alq", "2046.alq", "265367.alq"};
  for (const auto& [name, bytes] : original) EXPECT_EQ(dir.get(name) != bytes, rewritten.count(name) == 1) << name;
  const std::string log = dir.get("checklog.txt");
  std::map<std::string, std::string> repaired;
  for (const std::string& name : dir.names()) repaired[name] = dir.get(name);

  // What the first run wrote back needs nothing more. The file with a
  // factor above 2^16 missing was not written back, so its findings come
  // again, and it is still left as it is.
  RunResult second = dir.run();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out,
            "2010:147\n2040:149\n2046:148\n2058:87 Doubly represented factor removed\n2058:107 Missing factor > 2^16 (file left as it was)\n2058:107\n265367:0\n");
  EXPECT_EQ(dir.get("checklog.txt"),
            log + "2058:87 Doubly represented factor (991) removed\n2058:107 Missing factor > 2^16\n");
  for (const auto& [name, bytes] : repaired) {
    if (name == "checklog.txt" || name == "deb.txt") continue;
    EXPECT_EQ(dir.get(name), bytes) << name;
  }
}

// What a terminal shows of a run in `dir`: its standard output and standard
// error, with the terminal's "\r\n" line ends turned back into "\n".
std::string on_terminal(const Workdir& dir, const std::vector<std::string>& args, int& status) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    if (chdir(dir.path().c_str()) == 0) {
      const std::string program = testsupport::built("seqaudit");
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
    }
    _exit(127);
  }
  std::string out;
  char buf[4096];
  ssize_t k;
  while ((k = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(k));
  close(master);
  waitpid(pid, &status, 0);
  std::string lines;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) lines += out[i];
  return lines;
}

TEST(Batch, OnATerminalTheTermIsShownInPlaceAndTheRunEndsWithASummary) {
  // The walk of 265367 as it is shown. The findings of a file to be written
  // back are held until the write: shown at the end of its walk, each with
  // its term; under -j the walk itself is not shown, only its last term. A
  // dry run writes nothing, so it shows them as they are found.
  const std::string walked = "\r265367:0\r265367:1\r265367:2\r265367:3\r265367:4\r265367:5\r265367:6\r265367:7";
  const std::string held = "\r265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\r265367:7\n";
  const std::string live = "\r265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0"
                           "\r265367:1\r265367:2\r265367:3\r265367:4\r265367:5\r265367:6\r265367:7\n";
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string shown;
    std::string summary;
  };
  const Row rows[] = {
      {{}, 0, walked + held,
       "seqaudit: 2 files audited, 1 repaired, 0 left as they were because of a finding, 1 skipped\n"},
      {{"-j", "3"}, 0, held,
       "seqaudit: 2 files audited, 1 repaired, 0 left as they were because of a finding, 1 skipped\n"},
      {{"-n"}, 2, live,
       "seqaudit: 2 files audited, 1 would be repaired, 0 left as they were because of a finding, 1 skipped\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "" : row.args[0]);
    Workdir dir;
    dir.put("265367.alq", filler(8));
    dir.put("7.alq", "");
    dir.put("x.alq", "");
    int status = -1;
    const std::string lines = on_terminal(dir, row.args, status);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), row.status);
    EXPECT_EQ(lines, row.shown + "\r7:0\nx.alq: not a start number, file skipped\n" + row.summary);
    EXPECT_EQ(dir.get("265367.alq"), (row.args == std::vector<std::string>{"-n"} ? "" : kRepaired265367) + filler(8));
  }
}

}  // namespace
