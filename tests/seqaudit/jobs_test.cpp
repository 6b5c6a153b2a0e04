// Runs with -j against the same runs without it, byte for byte: standard
// output, exit status, both logs and every file of every directory. The
// directories hold real sequences (2000 to 2100, computed with PARI/GP),
// damaged copies of them, hostile names, and files that end the run in the
// middle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Records;
using audittest::Workdir;
using audittest::Words;
using testsupport::RunResult;

// The files of one directory, by name.
using Files = std::map<std::string, std::string>;

// Every real sequence, some of them damaged in each way the audit repairs or
// gives up on, and names the audit skips or treats with care.
Files collection() {
  Files files;
  for (const auto& [start, records] : audittest::real_sequences()) files[start + ".alq"] = audittest::file_bytes(records);
  auto damaged = [&](const std::string& start, auto change) {
    Records r = audittest::real_sequences().at(start);
    change(r);
    files[start + ".alq"] = audittest::file_bytes(r);
  };
  // A record removed, one stored twice, one that divides nothing, a small
  // prime stored, a record tagged for another term, a record above 2^16 left
  // out (not found again: the file is left as it was), a record of no limbs,
  // a record of the product of two primes (the composite's value is quoted).
  damaged("2010", [](Records& r) { r.at(40).clear(); });
  damaged("2040", [](Records& r) { r.at(21).push_back(r.at(21).front()); });
  damaged("2046", [](Records& r) { r.at(37).insert(r.at(37).begin(), audittest::ordinary(37, 65521)); });
  damaged("2058", [](Records& r) { r.at(16).push_back(audittest::ordinary(16, 2)); });
  damaged("2082", [](Records& r) { r.at(30).push_back(audittest::ordinary(7, 263)); });
  damaged("2094", [](Records& r) { r.at(65).clear(); });
  damaged("2012", [](Records& r) { r[0].insert(r[0].begin(), Words{0, 0}); });
  damaged("2088", [](Records& r) { r.at(25) = {audittest::ordinary(25, 349 * 2707)}; });
  files.at("2030.alq") += '\x07';  // an odd last byte
  files["0276.alq"] = "";
  files["265367.ALQ"] = "";
  files["abc.alq"] = "x";
  files["7\n8.alq"] = "";
  files["%s%n.alq"] = "";
  return files;
}

struct Ran {
  RunResult result;
  std::map<std::string, Files> dirs;  // every file afterwards, by directory
};

// Lays `dirs` out, with a directory, a FIFO and a link named like sequence
// files in each, below a fresh working directory ("." is the working
// directory itself), runs seqaudit there with `args` and the directory
// names, and takes every file afterwards.
Ran run_on(const std::map<std::string, Files>& dirs, std::vector<std::string> args,
           testsupport::RunOptions options = {}, const std::string& unreadable = "") {
  Workdir work;
  for (const auto& [dir, files] : dirs) {
    if (dir != ".") std::filesystem::create_directory(work / dir);
    for (const auto& [name, bytes] : files) work.put(dir + "/" + name, bytes);
    // Entries named like sequence files that are none: never opened.
    std::filesystem::create_directory(work / dir + "/5.alq");
    ::mkfifo((work / dir + "/6.alq").c_str(), 0644);
    std::filesystem::create_symlink(work / dir + "/2010.alq", work / dir + "/8.alq");
    if (dir != ".") args.push_back(dir);
  }
  if (!unreadable.empty()) ::chmod((work / unreadable).c_str(), 0);
  options.args = args;
  options.as_nobody = !unreadable.empty();  // root reads any file
  Ran run;
  run.result = options.as_nobody ? work.run_program(work.own_program(), options) : work.run(options);
  if (!unreadable.empty()) ::chmod((work / unreadable).c_str(), 0644);
  for (const auto& [dir, files] : dirs) {
    Files& now = run.dirs[dir];
    for (const auto& e : std::filesystem::directory_iterator(work / dir))
      if (e.is_regular_file()) now[e.path().filename().string()] = testsupport::read_file(e.path().string());
  }
  return run;
}

// The run with each of the job counts gives the run without -j, which is
// returned.
Ran expect_the_same_with_jobs(const std::map<std::string, Files>& dirs, int status,
                               const testsupport::RunOptions& options = {}, const std::string& unreadable = "") {
  const Ran alone = run_on(dirs, {}, options, unreadable);
  EXPECT_EQ(alone.result.status, status) << alone.result.out;
  for (const std::vector<std::string>& jobs :
       {std::vector<std::string>{"-j", "2"}, std::vector<std::string>{"--jobs=8"}, std::vector<std::string>{"-j"}}) {
    SCOPED_TRACE(jobs.back());
    const Ran spread = run_on(dirs, jobs, options, unreadable);
    EXPECT_EQ(spread.result.status, alone.result.status);
    EXPECT_EQ(spread.result.out, alone.result.out);
    EXPECT_EQ(spread.result.err, alone.result.err);
    for (const auto& [dir, files] : alone.dirs) {
      SCOPED_TRACE(dir);
      EXPECT_EQ(spread.dirs.at(dir), files);
    }
  }
  return alone;
}

std::string last_line(const std::string& text) {
  std::size_t from = text.rfind('\n', text.size() - 2);
  return from == std::string::npos ? text : text.substr(from + 1);
}

std::string filler(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += s.size() % 2 ? '\xFF' : '\xF0';
  return s;
}

TEST(Jobs, ACollectionIsAuditedAsWithoutJobs) {
  const Files files = collection();
  ASSERT_GT(files.size(), 100u);
  const Ran alone = run_on({{".", files}}, {});
  ASSERT_EQ(alone.result.status, 0);
  // The damage was found and repaired, or left as it was.
  const std::string log = alone.dirs.at(".").at("checklog.txt");
  for (const char* line : {"2010:40 Factor inserted: 397", "2040:21 Doubly represented", "2046:37 Factor which doesn't",
                           "2058:16 Doubly represented factor (2)", "2094:65 Missing factor", "2012:0 Malformed",
                           "2088:25 Composite factor removed (944743)", "abc:0 Not a start"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  expect_the_same_with_jobs({{".", files}}, 0);
}

TEST(Jobs, RunsThatEndInTheMiddleEndWhereTheyEndWithoutJobs) {
  struct Row {
    const char* what;
    std::string bytes;  // of 20495.alq, between 2049.alq and 2050.alq in byte order
    std::string message;
    bool unreadable;
    std::optional<long> file_size_limit;
  };
  const Row rows[] = {
      {"a file too large", filler(64000), "Error: buffer too small\n", false, {}},
      {"a file that cannot be read", "", "Couldn't open 20495.alq\n", true, {}},
      // The logs fit under the limit, the repaired file does not.
      {"a repaired file that cannot be written back", std::string("\x01\x00\x03\x00", 4) + filler(63000),
       "Couldn't write 20495.alq\n", false, 32768},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Files files = collection();
    files["20495.alq"] = row.bytes;
    testsupport::RunOptions options;
    options.file_size_limit = row.file_size_limit;
    const Ran alone = expect_the_same_with_jobs({{".", files}}, 1, options, row.unreadable ? "20495.alq" : "");
    EXPECT_EQ(last_line(alone.result.out), row.message);
    EXPECT_NE(alone.result.out.find("\n2049:"), std::string::npos);
    EXPECT_EQ(last_line(alone.dirs.at(".").at("deb.txt")), "20495.alq\n");
  }
}

TEST(Jobs, SeveralDirectoriesOneOfWhichEndsTheRun) {
  Files first, second;
  for (const auto& [name, bytes] : collection()) (name < "2050" ? first : second)[name] = bytes;
  expect_the_same_with_jobs({{"a", first}, {"b", second}}, 0);
  second["2077.alq"] = filler(64001);
  expect_the_same_with_jobs({{"a", first}, {"b", second}, {"c", first}}, 1);
}

}  // namespace
