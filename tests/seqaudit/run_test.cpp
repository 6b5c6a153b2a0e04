// The run as an object of a larger program: two runs at once on two threads
// of one process, each over its own directory, with the process's working
// directory elsewhere, write what each writes as a program of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "seqaudit/run.h"
#include "seqaudit/run_options.h"
#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Records;
using audittest::Workdir;

using Files = std::map<std::string, std::string>;

Files files_in(const std::string& dir) {
  Files files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = testsupport::read_file(e.path().string());
  return files;
}

// Real sequences, each damaged in a way its audit repairs, and a file to
// which the audit adds what it lacks.
void fill(const std::string& dir, const std::map<std::string, void (*)(Records&)>& damaged) {
  std::filesystem::create_directory(dir);
  for (const auto& [start, damage] : damaged) {
    Records r = audittest::real_sequences().at(start);
    damage(r);
    testsupport::write_file(dir + "/" + start + ".alq", audittest::file_bytes(r));
  }
  testsupport::write_file(dir + "/265367.alq", "");
}

TEST(Run, TwoAtOnceInOneProcessWriteWhatEachWritesAlone) {
  Workdir dir;
  fill(dir / "a", {{"2010", [](Records& r) { r.at(40).clear(); }},
                   {"2040", [](Records& r) { r.at(21).push_back(r.at(21).front()); }},
                   {"2046", [](Records& r) { r.at(37).insert(r.at(37).begin(), audittest::ordinary(37, 65521)); }}});
  fill(dir / "b", {{"2058", [](Records& r) { r.at(16).push_back(audittest::ordinary(16, 2)); }},
                   {"2082", [](Records& r) { r.at(30).push_back(audittest::ordinary(7, 263)); }},
                   {"2088", [](Records& r) { r.at(25) = {audittest::ordinary(25, 349 * 2707)}; }}});
  std::filesystem::copy(dir / "a", dir / "alone-a");
  std::filesystem::copy(dir / "b", dir / "alone-b");
  std::filesystem::create_directory(dir / "elsewhere");
  for (const char* alone : {"alone-a", "alone-b"}) {
    testsupport::RunOptions options;
    options.args = {alone};
    ASSERT_EQ(dir.run(options).status, 0);
  }

  const testsupport::RunResult r = testsupport::run_in_child([&] {
    if (::chdir((dir / "elsewhere").c_str()) != 0) return;
    seqaudit::RunOptions one;
    one.dirs = {dir / "a"};
    seqaudit::RunOptions jobs;
    jobs.jobs = 3;
    jobs.dirs = {dir / "b"};
    seqaudit::Run first(one);
    seqaudit::Run second(jobs);
    int status_first = -1;
    int status_second = -1;
    std::thread a([&] { status_first = first.run(); });
    std::thread b([&] { status_second = second.run(); });
    a.join();
    b.join();
    std::fprintf(stderr, "%d %d\n%s%s", status_first, status_second, first.summary().c_str(),
                 second.summary().c_str());
  });
  EXPECT_EQ(r.err,
            "0 0\n"
            "seqaudit: 4 files audited, 4 repaired, 0 left as they were because of a finding, 0 skipped\n"
            // 2088's composite record removed, the walk stops at the factor
            // it stood for.
            "seqaudit: 4 files audited, 3 repaired, 1 left as they were because of a finding, 0 skipped\n");
  const Files a = files_in(dir / "a");
  EXPECT_EQ(a, files_in(dir / "alone-a"));
  EXPECT_EQ(files_in(dir / "b"), files_in(dir / "alone-b"));
  EXPECT_NE(a.at("checklog.txt"), "");
  EXPECT_TRUE(files_in(dir / "elsewhere").empty());
}

}  // namespace
