// seqload as a user runs it: the sample sequences load in every writer's
// layout into the files seqgen writes and seqaudit audits clean, and seqgen
// extends them; a damaged text is refused line by line and nothing is
// written; existing files are kept unless --force.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/process.h"
#include "support/text_support.h"
#include "support/workdir.h"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using texttest::joined;
using texttest::lines_of;
using texttest::sample;
using testsupport::Workdir;

TEST(Seqload, SamplesLoadInEveryLayoutAndAuditClean) {
  for (const texttest::Sample& s : texttest::kSamples) {
    Workdir dir;
    const std::string alq = std::string(s.start) + ".alq";
    RunResult r = dir.run("seqload", {dir.put("in.elf", sample(s.file))});
    EXPECT_EQ(r.status, 0) << s.file << r.err;
    EXPECT_EQ(r.err, "");
    const std::string bytes = read_file(dir / alq);

    Workdir other;
    r = other.run("seqload", {other.put("in.txt", texttest::as_other_writers_write(sample(s.file)))});
    EXPECT_EQ(r.status, 0) << s.file << r.err;
    EXPECT_EQ(read_file(other / alq), bytes) << s.file;

    r = dir.run("seqaudit", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find(' '), std::string::npos) << s.file << r.out;
    EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt")) << s.file;
    EXPECT_EQ(read_file(dir / alq), bytes) << s.file;
  }
}

TEST(Seqload, WritesWhatSeqgenWrites) {
  // Complete texts (138 reaches 1; the first 61 lines of 1248) and an open
  // one whose open line has no factor above 65536: seqgen of the complete
  // terms gives the same file.
  struct Case {
    const char* file;
    std::size_t lines;
    const char* start;
    const char* terms;
    const char* said;
  };
  const Case cases[] = {
      {"alq_138.elf", 177, "138", "200", "Wrote 138.alq: 177 terms\n"},
      {"1248.elf", 61, "1248", "61", "Wrote 1248.alq: 61 terms\n"},
      // The open last line's rest is a prime: the line is complete.
      {"alq_2010.elf", 151, "2010", "150", "Wrote 2010.alq: 151 terms\n"},
  };
  for (const Case& c : cases) {
    Workdir loaded;
    Workdir generated;
    RunResult r = loaded.run("seqload", {"-C", ".", loaded.put("in.elf", joined(texttest::first_lines(sample(c.file), c.lines)))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.said);
    r = generated.run("seqgen", {c.start, c.terms});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string alq = std::string(c.start) + ".alq";
    EXPECT_EQ(read_file(loaded / alq), read_file(generated / alq)) << c.file;
  }
}

TEST(Seqload, AnOpenLastLineIsLeftOutAndSaid) {
  // Line 142 made open, keeping 1282399 of its three primes above 2^16: the
  // file holds the 142 complete terms, which audit clean, and seqload says
  // which term it left out, and the rest that nobody has factored yet.
  std::vector<std::string> lines = lines_of(sample("alq_2010.elf"));
  lines.resize(143);
  ASSERT_EQ(lines[142], "142 .   1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399 * 11863471 * 90872039");
  lines[142] = "142 .   1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399";
  Workdir dir;
  RunResult r = dir.run("seqload", {dir.put("in.elf", joined(lines))});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Wrote 2010.alq: 142 terms; term 142 is open (C16)\n");
  const std::string bytes = read_file(dir / "2010.alq");
  Workdir complete;
  lines.pop_back();
  ASSERT_EQ(complete.run("seqload", {complete.put("in.elf", joined(lines))}).status, 0);
  EXPECT_EQ(bytes, read_file(complete / "2010.alq"));
  r = dir.run("seqaudit", {});
  EXPECT_EQ(r.out.find(' '), std::string::npos) << r.out;
  EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt"));
  EXPECT_EQ(read_file(dir / "2010.alq"), bytes);

  // A text of an open term 0 alone makes no file: every file is walked
  // from its start.
  r = dir.run("seqload", {"-C", "sub", dir.put("zero.elf", "0 . 1509690266313206379108252 = 2^2 * 3\n")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, dir / "zero.elf" + ": 1509690266313206379108252.alq not written: its term 0 is open (C22), and seqaudit walks "
                   "term 0 of every file\n");
}

struct Damage {
  const char* what;
  std::function<void(std::vector<std::string>&)> damage;
  std::string err;  // after "in.elf:"
};

TEST(Seqload, DamagedTextsAreRefusedLineByLine) {
  const Damage cases[] = {
      {"a wrong term, consistent in itself",
       [](auto& l) { l[5] = "5 .   1000 = 2^3 * 5^3"; },
       "6: the term is not sigma(previous) - previous, which is 528\n"},
      {"a term off by 2",
       [](auto& l) { l[5] = "5 .   530 = 2^4 * 3 * 11"; },
       "6: the factors multiply to less than the term (only the last line may be open)\n"},
      {"a missing line", [](auto& l) { l.erase(l.begin() + 7); }, "8: index 8 where 7 was expected\n"},
      {"a composite factor", [](auto& l) { l[8] = "8 .   3762 = 2 * 3^2 * 209"; }, "9: factor 209 is not prime\n"},
      {"a factor that doesn't divide",
       [](auto& l) { l[9] = "9 .   5598 = 2 * 3^2 * 313"; },
       "10: the factors multiply to more than the term\n"},
      {"factors out of order", [](auto& l) { l[3] = "3 .   234 = 2 * 13 * 3^2"; },
       "4: factor 3 is not above the factor before it\n"},
      {"a bad index", [](auto& l) { l[4] = "44 .   312 = 2^3 * 3 * 13"; },
       "5: index 44 where 4 was expected\n"},
      {"garbage lines",
       [](auto& l) {
         l.insert(l.begin() + 2, "Sequence 138, from the database");
         l.push_back("-- end --");
       },
       "3: not a line INDEX . TERM = FACTORS\n"},
      {"a line ending in '*'", [](auto& l) { l[10] = "10 .   6570 = 2 * 3^2 * 5 *"; },
       "11: the line ends in '*'\n"},
      {"a line ending in '^'", [](auto& l) { l[11] = "11 .   10746 = 2 * 3^"; }, "12: the line ends in '^'\n"},
      {"a line after the prime that ends the sequence", [](auto& l) { l.push_back("177 .   60 = 2^2 * 3 * 5"); },
       "178: the sequence ended at the line before: its term is prime\n"},
      {"a start number of 1", [](auto& l) { l = {"0 .   1 ="}; }, "1: term below 2\n"},
      // The text is refused at its first wrong line; what follows is not read.
      {"a wrong line, then a fault of its own",
       [](auto& l) {
         l[5] = "5 .   1000 = 2^3 * 5^3";
         l[20] = l[20] + " * 4";
       },
       "6: the term is not sigma(previous) - previous, which is 528\n"},
  };
  const std::vector<std::string> clean = lines_of(sample("alq_138.elf"));
  for (const Damage& c : cases) {
    std::vector<std::string> lines = clean;
    c.damage(lines);
    Workdir dir;
    dir.put("in.elf", joined(lines));
    RunResult r = dir.run("seqload", {"in.elf"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, "in.elf:" + c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.elf", "primetab.bin"})) << c.what;
  }
}

TEST(Seqload, TextsThatAreNoSequenceAtAll) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "in.elf:1: no term lines\n"},
      {" \n\r\n\t\n", "in.elf:1: no term lines\n"},
      {std::string("\x01\x00\x07\x01", 4), "in.elf:1: not text (it holds NUL bytes)\n"},
      {"<!DOCTYPE html>\n<html>\n\n<p>276</p>\n", "in.elf:1: not a line INDEX . TERM = FACTORS\n"},
      // A NUL is found where it stands.
      {"0 .   276 = 2^2 * 3 * 23\n1 .   396 = 2^2 * 3^2 * 11\n" + std::string("\0", 1) + "\n",
       "in.elf:3: not text (it holds NUL bytes)\n"},
  };
  for (const auto& [bytes, err] : cases) {
    Workdir dir;
    dir.put("in.elf", bytes);
    RunResult r = dir.run("seqload", {"in.elf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.elf", "primetab.bin"}));
  }
}

TEST(Seqload, SeqgenExtendsALoadedSequence) {
  // The usual cycle: load, extend, audit, dump. The dump begins with the
  // loaded text, an open last line completed by the extension.
  struct Case {
    const char* file;
    std::size_t lines;
    const char* start;
    const char* terms;
    const char* open = nullptr;  // the last line as loaded, in place of the sample's
  };
  const Case cases[] = {
      {"alq_2046.elf", 100, "2046", "120"},  // complete
      {"alq_276.elf", 301, "276", "310"},    // the last line open
      // Open, with a known prime above 2^16: its record is the file's last,
      // and the audit stops at the term for the part not yet found.
      {"alq_2010.elf", 143, "2010", "150", "142 .   1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Workdir dir;
    std::vector<std::string> loaded = texttest::first_lines(sample(c.file), c.lines);
    ASSERT_EQ(loaded.size(), c.lines);
    if (c.open != nullptr) loaded.back() = c.open;
    const std::string alq = std::string(c.start) + ".alq";
    ASSERT_EQ(dir.run("seqload", {dir.put("in.elf", joined(loaded))}).status, 0);

    RunResult r = dir.run("seqgen", {"--extend", alq, c.terms});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string wrote = "Wrote " + alq + ": " + c.terms + " terms, the last with records is term ";
    ASSERT_EQ(r.out.rfind(wrote, 0), 0u) << r.out;
    const std::string last = r.out.substr(wrote.size(), r.out.size() - wrote.size() - 1);
    const std::string bytes = read_file(dir / alq);

    r = dir.run("seqaudit", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(c.start) + ":" + last + "\n") << "the figures agree";
    EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt"));
    EXPECT_EQ(read_file(dir / alq), bytes);

    r = dir.run("seqdump", {alq});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> dumped = lines_of(r.out);
    ASSERT_GT(dumped.size(), c.lines);
    for (std::size_t k = 0; k + 1 < c.lines; ++k) ASSERT_EQ(dumped[k], loaded[k]) << k;
    EXPECT_EQ(dumped[c.lines - 1].rfind(loaded.back(), 0), 0u) << dumped[c.lines - 1];
  }
}

TEST(Seqload, KeepsAnExistingFileUnlessForced) {
  Workdir dir;
  dir.put("in.elf", sample("alq_220.elf"));
  dir.put("220.alq", "old");
  RunResult r = dir.run("seqload", {"in.elf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in.elf: 220.alq exists already; it is replaced only with --force\n");
  EXPECT_EQ(read_file(dir / "220.alq"), "old");

  r = dir.run("seqload", {"--force", "in.elf"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "220.alq"), "");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"220.alq", "in.elf", "primetab.bin"}));

  // Elsewhere with -C; of two texts the good one is written, the status
  // tells of the other.
  std::filesystem::create_directory(dir / "out");
  dir.put("bad.elf", "0 .   12 = 2^2 * 3 *\n");
  r = dir.run("seqload", {"-C", "out", "bad.elf", "in.elf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bad.elf:1: the line ends in '*'\n");
  EXPECT_EQ(r.out, "Wrote out/220.alq: 3 terms, a cycle from term 2\n");
  EXPECT_TRUE(testsupport::file_exists(dir / "out/220.alq"));

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"-x", "in.elf"}, {"-C"}}) {
    r = dir.run("seqload", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Usage: seqload"), std::string::npos);
  }
  r = dir.run("seqload", {"missing.elf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "missing.elf: cannot be read: No such file or directory\n");
}

TEST(Seqload, TwoTextsOfOneStartWriteTheFirst) {
  // a.elf and b.elf give different files of 276; c.elf is 220.
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    const char* kept;  // the text 276.alq is written from
  };
  const std::string second = "b.elf: 276.alq was written from a.elf in this run\n";
  const Case cases[] = {
      {{"a.elf", "b.elf", "c.elf"}, "Wrote 276.alq: 100 terms\nWrote 220.alq: 3 terms, a cycle from term 2\n", second, "a.elf"},
      {{"--force", "a.elf", "c.elf", "b.elf"}, "Wrote 276.alq: 100 terms\nWrote 220.alq: 3 terms, a cycle from term 2\n", second, "a.elf"},
      // A text that was refused wrote nothing, so the next of its start is
      // written.
      {{"bad.elf", "b.elf", "a.elf"}, "Wrote 276.alq: 120 terms\n",
       "bad.elf:1: the line ends in '*'\na.elf: 276.alq was written from b.elf in this run\n", "b.elf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Workdir dir;
    dir.put("a.elf", joined(texttest::first_lines(sample("alq_276.elf"), 100)));
    dir.put("b.elf", joined(texttest::first_lines(sample("alq_276.elf"), 120)));
    dir.put("c.elf", sample("alq_220.elf"));
    dir.put("bad.elf", "0 .   276 = 2^2 * 3 *\n");
    Workdir alone;
    ASSERT_EQ(alone.run("seqload", {dir / c.kept}).status, 0);

    RunResult r = dir.run("seqload", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir / "276.alq"), read_file(alone / "276.alq"));
  }
}

TEST(Seqload, ForceReplacesOnlyAFileItCouldRead) {
  // What the file held at start is what a replacement must find there; a
  // name that is no file it can read is left alone.
  Workdir dir;
  dir.put("in.elf", sample("alq_220.elf"));
  std::filesystem::create_directory(dir / "220.alq");
  RunResult r = dir.run("seqload", {"--force", "in.elf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in.elf: 220.alq cannot be read (not a regular file); it is left as it is\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "220.alq"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"220.alq", "in.elf", "primetab.bin"}));
}

}  // namespace

namespace {

// seqload of `text`, as the file in.elf of `dir`.
RunResult load(const Workdir& dir, const std::string& text) {
  dir.put("in.elf", text);
  return dir.run("seqload", {"in.elf"});
}

// The sample's first `count` lines with the last one replaced.
std::string prefix_ending_in(const char* file, std::size_t count, const std::string& last) {
  std::vector<std::string> lines = texttest::first_lines(sample(file), count);
  lines.back() = last;
  return joined(lines);
}

TEST(Seqload, OpenLinesAsTheDatabaseWritesThemNeedNoRepair) {
  // 2058's term 103 is 2^3 * 3 * 7 * 1531 * 364321 * 1902954931. Open as the
  // database writes it, with the rest unwritten: the primes below 65536 of
  // the rest (1531) and a prime left over complete the term; a composite
  // rest leaves it open and out of the file. Either way the audit finds
  // nothing to repair, and seqgen continues the file.
  const std::string term = "103 .   178318819538361412008 = ";
  const std::string complete = joined(texttest::first_lines(sample("alq_2058.elf"), 104));
  const std::string wrote = "Wrote 2058.alq: 104 terms\n";
  const std::string open = "Wrote 2058.alq: 103 terms; term 103 is open (C15)\n";
  const std::pair<std::string, std::string> cases[] = {
      {term + "2^3 * 3 * 7 * 1531 * 364321", wrote},
      {term + "2^3 * 3 * 7 * 1531", open},
      {term + "2^3 * 3 * 7 * 1531 * C15", open},
      {term + "2^3 * 3 * 7 * 364321", wrote},
      {term + "2^3 * 3 * 7", open},
      {term + "2^3 * 3 * 7 * 1531 * 364321 * P10", wrote},
      {term + "2^3 * 3 * 7 * 1531 * 364321 * PRP10", wrote},
  };
  Workdir reference;
  ASSERT_EQ(load(reference, complete).status, 0);
  Workdir reference_open;
  ASSERT_EQ(load(reference_open, joined(texttest::first_lines(sample("alq_2058.elf"), 103))).status, 0);
  for (const auto& [last, said] : cases) {
    SCOPED_TRACE(last);
    Workdir dir;
    RunResult r = load(dir, prefix_ending_in("alq_2058.elf", 104, last));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, said);
    const std::string bytes = read_file(dir / "2058.alq");
    EXPECT_EQ(bytes, read_file((said == wrote ? reference : reference_open) / "2058.alq"));
    r = dir.run("seqaudit", {});
    EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt")) << read_file(dir / "checklog.txt");
    EXPECT_EQ(read_file(dir / "2058.alq"), bytes);

    r = dir.run("seqgen", {"--extend", "2058.alq", "110"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("Wrote 2058.alq: 110 terms, the last with records is term ", 0), 0u) << r.out;
    r = dir.run("seqaudit", {});
    EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt")) << read_file(dir / "checklog.txt");
    r = dir.run("seqdump", {"2058.alq"});
    const std::vector<std::string> dumped = lines_of(r.out);
    ASSERT_GE(dumped.size(), 110u);
    EXPECT_EQ(dumped[103], lines_of(complete)[103]);
  }
}

TEST(Seqload, RestsWrittenByTheirDigitCount) {
  // 2010's term 142 is 2^2 * 3 * 7 * 13 * 1282399 * 11863471 * 90872039.
  const std::string term = "142 .   1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399";
  const std::string complete = joined(texttest::first_lines(sample("alq_2010.elf"), 143));
  struct Case {
    std::string last;
    std::string same_as;  // the text whose file it gives
    std::string err;      // after "in.elf:143: "
  };
  const Case cases[] = {
      {term + " * 11863471 * P8", complete, ""},
      {term + " * 11863471 * PRP8", complete, ""},
      {term + " * C16", prefix_ending_in("alq_2010.elf", 143, term), ""},
      {term + " * C15", "", "C15 is not the rest of the term: it has 16 digits"},
      {term + " * P16", "", "P16 is not the rest of the term: it is composite"},
      {term + " * 11863471 * C8", "", "C8 is not the rest of the term: it is a probable prime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    Workdir dir;
    RunResult r = load(dir, prefix_ending_in("alq_2010.elf", 143, c.last));
    if (!c.err.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "in.elf:143: " + c.err + "\n");
      EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.elf", "primetab.bin"}));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    Workdir other;
    ASSERT_EQ(load(other, c.same_as).status, 0);
    EXPECT_EQ(read_file(dir / "2010.alq"), read_file(other / "2010.alq"));
  }

  // Only the last line may be open, whatever stands for its rest.
  std::vector<std::string> lines = lines_of(sample("alq_2010.elf"));
  lines[142] = term + " * C16";
  Workdir dir;
  RunResult r = load(dir, joined(lines));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in.elf:143: C16 is not factored, and only the last line may be open\n");
}

TEST(Seqload, ByteOrderMarkAndOneFaultOneMessage) {
  Workdir plain;
  ASSERT_EQ(load(plain, sample("alq_138.elf")).status, 0);
  const std::string bytes = read_file(plain / "138.alq");
  for (const std::string& text : {"\xEF\xBB\xBF" + sample("alq_138.elf"),
                                  "\xEF\xBB\xBF\r\n" + texttest::as_other_writers_write(sample("alq_138.elf"))}) {
    Workdir dir;
    RunResult r = load(dir, text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "138.alq"), bytes);
  }

  // Each fault is reported at its own line; the correct lines after it get
  // no message.
  const std::pair<std::function<void(std::vector<std::string>&)>, std::string> cases[] = {
      {[](auto& l) { l[0] = "+" + l[0]; }, "in.elf:1: not a line INDEX . TERM = FACTORS\n"},
      {[](auto& l) { l[1] = "+" + l[1]; }, "in.elf:2: not a line INDEX . TERM = FACTORS\n"},
      {[](auto& l) { l[0] = "\xEF\xBB\xBF\xEF\xBB\xBF" + l[0]; }, "in.elf:1: not a line INDEX . TERM = FACTORS\n"},
      {[](auto& l) { l[4] = "4 .   312 = 2^3 * 3^123456789 * 13"; }, "in.elf:5: exponent too large\n"},
      {[](auto& l) { l[4] = "4 .   312 = 2^3 * 3^x * 13"; }, "in.elf:5: no exponent after '^'\n"},
      // A byte order mark stands only before the first line.
      {[](auto& l) { l[3] = "\xEF\xBB\xBF" + l[3]; }, "in.elf:4: not a line INDEX . TERM = FACTORS\n"},
      // Counted from 1: the first index is reported, not the others.
      {[](auto& l) {
         for (std::size_t k = 0; k < l.size(); ++k) l[k] = std::to_string(k + 1) + l[k].substr(l[k].find(' '));
       },
       "in.elf:1: index 1 where 0 was expected\n"},
  };
  const std::vector<std::string> clean = lines_of(sample("alq_138.elf"));
  for (const auto& [damage, err] : cases) {
    std::vector<std::string> lines = clean;
    damage(lines);
    Workdir dir;
    RunResult r = load(dir, joined(lines));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.elf", "primetab.bin"}));
  }
}

TEST(Seqload, ASequenceEndsAtATermSeenBefore) {
  std::string pair;
  for (int k = 0; k < 5000; ++k)
    pair += std::to_string(k) + (k % 2 == 0 ? " .   220 = 2^2 * 5 * 11\n" : " .   284 = 2^2 * 71\n");
  struct Case {
    std::string text;
    std::string start;
    int cycle_at, cycle_of;
    std::string read;  // the line that tells of lines after the cycle
  };
  const Case cases[] = {
      {pair, "220", 2, 0, "in.elf: 5000 lines read; the sequence enters a cycle at term 2: term 2 is term 0 again\n"},
      {sample("alq_220.elf"), "220", 2, 0, ""},
      {sample("alq_12496.elf"), "12496", 5, 0, ""},
      // 2008 runs into the pair 1184, 1210 and goes round it to line 151.
      {sample("alq_2008.elf"), "2008", 5, 3,
       "in.elf: 151 lines read; the sequence enters a cycle at term 5: term 5 is term 3 again\n"},
      // The repeated term written open is the term it repeats.
      {"0 . 220 = 2^2 * 5 * 11\n1 . 284 = 2^2 * 71\n2 . 220 = 2^2\n", "220", 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const std::string at = std::to_string(c.cycle_at);
    Workdir dir;
    RunResult r = load(dir, c.text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.read + "Wrote " + c.start + ".alq: " + std::to_string(c.cycle_at + 1) +
                         " terms, a cycle from term " + at + "\n");
    // seqgen writes the same file, and seqdump tells of the same cycle.
    Workdir generated;
    generated.run("seqgen", {c.start, "4000"});
    const std::string file = c.start + ".alq";
    EXPECT_EQ(read_file(dir / file), read_file(generated / file));
    r = dir.run("seqdump", {file});
    EXPECT_EQ(lines_of(r.out).size(), static_cast<std::size_t>(c.cycle_at + 1));
    EXPECT_EQ(r.err, c.start + ":" + at + " Cycle: term " + at + " is term " + std::to_string(c.cycle_of) + " again\n");
  }

  // Lines after the cycle are checked as every line is.
  std::vector<std::string> lines = lines_of(pair);
  lines[4000] = "4000 .   220 = 2^2 * 55";
  Workdir dir;
  RunResult r = load(dir, joined(lines));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in.elf:4001: factor 55 is not prime\n");
}

}  // namespace
