// A dry run (-n) prints what the run would print and writes nothing at all;
// its status tells whether the run would log anything.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Workdir;
using testsupport::RunResult;

// Every entry of the directory with its bytes, permissions and times, and
// the times of the directory itself.
std::map<std::string, std::string> snapshot(const Workdir& dir) {
  std::map<std::string, std::string> seen;
  std::vector<std::string> names = dir.names();
  // The directory itself is recorded too: a file created and removed again leaves the list of
  // names as it was but changes the directory's times.
  names.push_back(".");
  for (const std::string& name : names) {
    struct stat st;
    // lstat, so that a link is recorded as itself and not as what it points to.
    if (::lstat((dir / name).c_str(), &st) != 0) continue;
    std::string entry;
    // The change time shows a file rewritten with the same bytes, even if its modification time
    // was set back. The access time is left out, since reading a file may move it.
    for (long long v : {static_cast<long long>(st.st_mode), static_cast<long long>(st.st_size),
                        static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec),
                        static_cast<long long>(st.st_ctim.tv_sec), static_cast<long long>(st.st_ctim.tv_nsec)})
      entry.append(std::to_string(v)).append(" ");
    if (S_ISREG(st.st_mode)) entry.append(dir.get(name));
    seen[name] = entry;
  }
  return seen;
}

std::map<std::string, std::string> examples() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(SEQAUDIT_SOURCE_DIR) + "/examples"))
    files[e.path().filename().string()] = testsupport::read_file(e.path().string());
  return files;
}

RunResult run_with(const Workdir& dir, const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.args = args;
  return dir.run(options);
}

TEST(DryRun, PrintsWhatTheRunPrintsAndLeavesEveryByte) {
  const std::string clean_2010 = examples().at("2010.alq");
  struct Row {
    const char* what;
    std::map<std::string, std::string> files;
    int status;
  };
  // Status 0 means nothing to log, 2 that the run would log something, and 1 that it ends on an
  // error. The last row has both a repair and a file too large: the error decides.
  const Row rows[] = {
      {"nothing to repair", {{"2010.alq", clean_2010}, {"7.alq", ""}}, 0},
      {"no sequence file", {{"notes.txt", "x"}}, 0},
      {"repairs and a missing factor", examples(), 2},
      {"only a name that is no start number", {{"2010.alq", clean_2010}, {"abc.alq", ""}}, 2},
      {"a file too large after one to repair", {{"265367.alq", ""}, {"3.alq", std::string(64000, '\xF0')}}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Two directories with the same sequence files, since the real run changes its own. Only the
    // dry one gets the earlier logs and the temporary, which must not show in the output.
    Workdir dry, real;
    for (const auto& [name, bytes] : row.files) {
      dry.put(name, bytes);
      real.put(name, bytes);
    }
    // Earlier runs left logs and a temporary behind: all stay as they are.
    dry.put("checklog.txt", "2010:1 earlier\n");
    dry.put("deb.txt", "2010.alq\n");
    dry.put(".seqaudit-Ab12Cd", "left by a killed run");
    // Taken once, before both dry runs, so the second is also held to the state before the first.
    const auto before = snapshot(dry);
    const RunResult would = real.run();
    // Both spellings of the option, the second with jobs, run in the same directory one after the
    // other; the second finds the same work only because the first wrote nothing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-n"}, std::vector<std::string>{"--dry-run", "-j", "4"}}) {
      SCOPED_TRACE(args.back());
      const RunResult r = run_with(dry, args);
      EXPECT_EQ(r.status, row.status);
      EXPECT_EQ(r.out, would.out);
      EXPECT_EQ(r.err, would.err);
      EXPECT_EQ(snapshot(dry), before);
    }
    // Status 2 belongs to dry runs alone: the real run that logs and repairs the same findings
    // ends with 0. An error gives 1 in both.
    EXPECT_EQ(would.status, row.status == 1 ? 1 : 0);
  }
}

}  // namespace
