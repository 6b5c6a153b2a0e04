// seqload --update as a keeper runs it over a collection: newer texts
// replace the files they go further than, shorter or equal texts and texts
// that disagree leave them as they are, a file not there yet is written, and
// a file that changed while its text was loaded is not overwritten.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/process.h"
#include "support/text_support.h"
#include "support/workdir.h"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using texttest::first_lines;
using texttest::joined;
using texttest::sample;
using testsupport::Workdir;

// The last term seqaudit examines in `bytes` as the file START.alq: the term
// up to which the file's walk covers the sequence.
std::string walked_to(const std::string& start, const std::string& bytes) {
  Workdir dir;
  dir.put(start + ".alq", bytes);
  const std::string out = dir.run("seqaudit", {}).out;
  const std::string last_line = texttest::lines_of(out).back();
  return last_line.substr(last_line.find(':') + 1);
}

// The file seqload writes of `text`.
std::string loaded(const std::string& text, const std::string& start) {
  Workdir dir;
  dir.put("in.elf", text);
  EXPECT_EQ(dir.run("seqload", {"in.elf"}).status, 0);
  return read_file(dir / (start + ".alq"));
}

class SeqloadUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "coll");
    std::filesystem::create_directory(dir_ / "new");
  }
  // A file of the collection, and a newer text.
  void hold(const std::string& start, const std::string& bytes) { dir_.put("coll/" + start + ".alq", bytes); }
  void newer(const std::string& start, const std::string& text) { dir_.put("new/" + start + ".elf", text); }
  std::string held(const std::string& start) { return read_file(dir_ / ("coll/" + start + ".alq")); }

  Workdir dir_;
};

TEST_F(SeqloadUpdate, ReplacesOnlyWhatTheTextAgreesWithAndGoesFurtherThan) {
  // Loaded prefixes and whole texts of the samples; 2010's file damaged at
  // its first record, whose term it carries.
  const std::string p276 = loaded(joined(first_lines(sample("alq_276.elf"), 200)), "276");
  const std::string p2058 = loaded(joined(first_lines(sample("alq_2058.elf"), 120)), "2058");
  const std::string w1248 = loaded(sample("1248.elf"), "1248");
  const std::string w138 = loaded(sample("alq_138.elf"), "138");
  std::string d2010 = loaded(joined(first_lines(sample("alq_2010.elf"), 100)), "2010");
  ASSERT_GE(d2010.size(), 4u);
  const int damaged_term = (static_cast<unsigned char>(d2010[0]) | static_cast<unsigned char>(d2010[1]) << 8) >> 4;
  d2010[2] = static_cast<char>(d2010[2] + 2);
  hold("276", p276);
  hold("2058", p2058);
  hold("1248", w1248);
  hold("138", w138);
  hold("2010", d2010);
  newer("276", sample("alq_276.elf"));
  newer("2058", sample("alq_2058.elf"));
  newer("1248", joined(first_lines(sample("1248.elf"), 300)));
  newer("138", sample("alq_138.elf"));
  newer("2010", sample("alq_2010.elf"));
  newer("2046", sample("alq_2046.elf"));

  RunResult r = dir_.run("seqload", {"--update", "-C", "coll", "new/276.elf", "new/2058.elf", "new/1248.elf",
                                     "new/138.elf", "new/2010.elf", "new/2046.elf"});
  EXPECT_EQ(r.status, 1);
  // The samples' open last lines are completed by the prime table.
  EXPECT_EQ(r.out, "Updated coll/276.alq: 301 terms (it covered term " + walked_to("276", p276) +
                       ")\n"
                       "Updated coll/2058.alq: 151 terms (it covered term " +
                       walked_to("2058", p2058) +
                       ")\n"
                       "new/1248.elf: coll/1248.alq already covers term " + walked_to("1248", w1248) +
                       "\n"
                       "new/138.elf: coll/138.alq already covers term 176\n"
                       "Wrote coll/2046.alq: 151 terms\n");
  EXPECT_EQ(r.err, "new/2010.elf:" + std::to_string(damaged_term + 1) + ": disagrees with coll/2010.alq at term " +
                       std::to_string(damaged_term) + "\n");
  EXPECT_EQ(held("276"), loaded(sample("alq_276.elf"), "276"));
  EXPECT_EQ(held("2058"), loaded(sample("alq_2058.elf"), "2058"));
  EXPECT_EQ(held("1248"), w1248);
  EXPECT_EQ(held("138"), w138);
  EXPECT_EQ(held("2010"), d2010);
  EXPECT_EQ(held("2046"), loaded(sample("alq_2046.elf"), "2046"));

  // Again: each file holds what its text says now, to the text's last
  // term, though the walk stops at the last term with records.
  EXPECT_EQ(walked_to("276", held("276")), "299");
  r = dir_.run("seqload", {"--update", "-C", "coll", "new/276.elf", "new/2058.elf"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "new/276.elf: coll/276.alq already covers term 300\n"
                   "new/2058.elf: coll/2058.alq already covers term 150\n");
}

TEST_F(SeqloadUpdate, TheTextAgreesWithEveryFactorTheFileStores) {
  // The file knows a factor of its last term that the text does not, which
  // leaves the term open: the text says otherwise of that term.
  const std::string term = "142 .   1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399";
  std::vector<std::string> lines = first_lines(sample("alq_2010.elf"), 143);
  lines.back() = term + " * 11863471";
  const std::string knows_more = loaded(joined(lines), "2010");
  hold("2010", knows_more);
  lines.back() = term;
  newer("2010", joined(lines));
  RunResult r = dir_.run("seqload", {"--update", "-C", "coll", "new/2010.elf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "new/2010.elf:143: disagrees with coll/2010.alq at term 142\n");
  EXPECT_EQ(held("2010"), knows_more);

  // The other way round the text goes further: it knows one more factor of
  // the term, which completes it.
  const std::string knows_less = loaded(joined(lines), "2010");
  hold("2010", knows_less);
  lines.back() = term + " * 11863471";
  newer("2010", joined(lines));
  r = dir_.run("seqload", {"--update", "-C", "coll", "new/2010.elf"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Updated coll/2010.alq: 143 terms (it covered term 141)\n");
  EXPECT_EQ(held("2010"), knows_more);
}

TEST_F(SeqloadUpdate, AFileThatChangedMeanwhileIsLeftAsItIs) {
  // Another keeper's update lands while this one compares.
  hold("276", loaded(joined(first_lines(sample("alq_276.elf"), 200)), "276"));
  newer("276", joined(first_lines(sample("alq_276.elf"), 250)));
  const std::string theirs = loaded(sample("alq_276.elf"), "276");
  std::filesystem::create_directory(dir_ / "pause");
  ASSERT_EQ(setenv("SEQAUDIT_PAUSE", ("before-compare:" + dir_ / "pause").c_str(), 1), 0);
  RunResult r;
  std::thread load([&] { r = dir_.run("seqload", {"--update", "-C", "coll", "new/276.elf"}); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!testsupport::file_exists(dir_ / "pause/before-compare.reached") &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  hold("276", theirs);
  dir_.put("pause/before-compare.go", "");
  load.join();
  unsetenv("SEQAUDIT_PAUSE");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "coll/276.alq changed while it was loaded; it is left as it is\n");
  EXPECT_EQ(held("276"), theirs);
}

TEST_F(SeqloadUpdate, NotWithForce) {
  newer("276", sample("alq_276.elf"));
  RunResult r = dir_.run("seqload", {"--update", "--force", "new/276.elf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("seqload: --force and --update exclude each other\n", 0), 0u) << r.err;
  EXPECT_FALSE(testsupport::file_exists(dir_ / "276.alq"));
}

}  // namespace
