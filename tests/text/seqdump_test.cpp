// seqdump as a user runs it: the text of sequence files that seqload wrote
// from the samples and that seqgen wrote, the round trip back through
// seqload, damaged files (reported as seqaudit words it, the text cut short,
// nothing written), output to a file, and the summary table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "support/json_reader.h"
#include "support/process.h"
#include "support/sequence_oracle.h"
#include "support/text_support.h"
#include "support/workdir.h"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using texttest::first_lines;
using texttest::joined;
using texttest::lines_of;
using texttest::sample;
using testsupport::Workdir;

// The sample as this system writes it: one layout, LF line ends.
std::string canonical(const std::string& file) {
  std::string out;
  for (const std::string& line : lines_of(sample(file))) {
    const std::size_t dot = line.find('.');
    out += line.substr(0, dot) + ".   " + line.substr(line.find_first_not_of(" \t", dot + 1)) + "\n";
  }
  return out;
}

// seqload of `text` into a fresh directory, which seqaudit finds nothing to
// repair in, and seqdump of the file: the text it gives.
std::string loaded_and_dumped(const std::string& text, const std::string& start, std::string* bytes = nullptr) {
  Workdir dir;
  RunResult r = dir.run("seqload", {dir.put("in.elf", text)});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string file = read_file(dir / (start + ".alq"));
  if (bytes != nullptr) *bytes = file;
  r = dir.run("seqdump", {start + ".alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  dir.run("seqaudit", {});
  EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt")) << start << read_file(dir / "checklog.txt");
  EXPECT_EQ(read_file(dir / (start + ".alq")), file);
  return r.out;
}

// The file and the text go round: seqload of seqdump's text of a file gives
// back the same file, byte for byte, and seqdump of that the same text.
void expect_round_trip(const std::string& bytes, const std::string& text, const std::string& start) {
  std::string again;
  EXPECT_EQ(loaded_and_dumped(text, start, &again), text) << start;
  EXPECT_EQ(again, bytes) << start;
}

TEST(Seqdump, SamplesAsTextAndBack) {
  // The database's open lines list the primes below 65536 only. What is left
  // of 2010's line 150 is a prime, so seqload writes it complete, and the
  // text goes on to the first term that is not completely factored, open
  // with its composite rest; 1248's last line stays open, and is the text's
  // open line again. 2058's last line is completed too; its next term,
  // 2 * 11^2 * 443 * 4027 * 51859 * 64587583, would need records the file
  // does not have, so the text ends before it.
  const std::string beyond_2010 =
      "150 .   30387111812369998150546620 = 2^2 * 3^6 * 5 * 7 * 11^3 * 41 * 5455969673813287\n"
      "151 .   92816021832488595933332292 = 2^2 * 3^3 * 7 * C24\n";
  struct Case {
    const char* file;
    const char* start;
    std::string expected;  // empty: the sample's lines, its last one completed, and an open one after it
    std::string err;
  };
  const Case cases[] = {
      {"alq_220.elf", "220", canonical("alq_220.elf"), "220:2 Cycle: term 2 is term 0 again\n"},
      {"alq_12496.elf", "12496", canonical("alq_12496.elf"), "12496:5 Cycle: term 5 is term 0 again\n"},
      // The sample goes round its cycle of two many times; the text stops
      // at the first term seen before.
      {"alq_2008.elf", "2008", joined(first_lines(canonical("alq_2008.elf"), 6)),
       "2008:5 Cycle: term 5 is term 3 again\n"},
      {"alq_2000.elf", "2000", canonical("alq_2000.elf"), ""},
      {"alq_2002.elf", "2002", canonical("alq_2002.elf"), ""},
      {"alq_2004.elf", "2004", canonical("alq_2004.elf"), ""},
      {"alq_138.elf", "138", canonical("alq_138.elf"), ""},
      {"1248.elf", "1248",
       joined(first_lines(canonical("1248.elf"), 400)) +
           "400 .   3409161018788337919707587859307206563372 = 2^2 * 7 * 19 * 43 * C36\n",
       ""},
      {"alq_2010.elf", "2010", joined(first_lines(canonical("alq_2010.elf"), 150)) + beyond_2010, ""},
      {"alq_2058.elf", "2058",
       joined(first_lines(canonical("alq_2058.elf"), 150)) +
           "150 .   2756473039858398710294 = 2 * 61 * 22594041310314743527\n",
       ""},
      {"alq_2046.elf", "2046", "", ""},
      {"alq_276.elf", "276", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Workdir dir;
    RunResult r = dir.run("seqload", {dir.put("in.elf", sample(c.file))});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string alq = std::string(c.start) + ".alq";
    const std::string bytes = read_file(dir / alq);
    r = dir.run("seqdump", {alq});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    if (!c.expected.empty()) {
      EXPECT_EQ(r.out, c.expected);
    } else {
      const std::vector<std::string> sample_lines = lines_of(canonical(c.file));
      const std::vector<std::string> complete(sample_lines.begin(), sample_lines.end() - 1);
      const std::vector<std::string> dumped = lines_of(r.out);
      ASSERT_GT(dumped.size(), sample_lines.size());
      EXPECT_EQ(first_lines(r.out, complete.size()), complete);
      EXPECT_EQ(dumped[complete.size()].rfind(sample_lines.back() + " * ", 0), 0u) << dumped[complete.size()];
      EXPECT_NE(dumped.back().find(" * C"), std::string::npos) << dumped.back();
    }
    // Only read: the file as it was, no log, no run log.
    EXPECT_EQ(read_file(dir / alq), bytes);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{alq, "in.elf", "primetab.bin"}));

    expect_round_trip(bytes, r.out, c.start);
  }
}

TEST(Seqdump, FilesOfSeqgenAsTextAndBack) {
  Workdir dir;
  ASSERT_EQ(dir.run("seqgen", {"1248", "61"}).status, 0);
  ASSERT_EQ(dir.run("seqgen", {"276", "80"}).status, 0);
  RunResult r = dir.run("seqdump", {"1248.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> head = first_lines(canonical("1248.elf"), 61);
  EXPECT_EQ(first_lines(r.out, head.size()), head);
  expect_round_trip(read_file(dir / "1248.alq"), r.out, "1248");

  r = dir.run("seqdump", {"276.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(first_lines(r.out, 3), (std::vector<std::string>{"0 .   276 = 2^2 * 3 * 23", "1 .   396 = 2^2 * 3^2 * 11",
                                                             "2 .   696 = 2^3 * 3 * 29"}));
  EXPECT_GE(lines_of(r.out).size(), 80u);
  expect_round_trip(read_file(dir / "276.alq"), r.out, "276");
}

// The words of a sequence file and its records, to damage it.
struct Image {
  std::vector<unsigned> words;

  explicit Image(const std::string& bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      words.push_back(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  std::string bytes() const {
    std::string b;
    for (unsigned w : words) {
      b += static_cast<char>(w & 0xFF);
      b += static_cast<char>(w >> 8);
    }
    return b;
  }
  // Position of the first record of a term after `term` (ordinary records,
  // fewer than 4096 terms).
  std::size_t after(int term) const {
    std::size_t i = 0;
    while (i < words.size() && static_cast<int>(words[i] >> 4) <= term) i += 1 + (words[i] & 0xF);
    return i;
  }
  void insert(int term, std::vector<unsigned> limbs) {
    limbs.insert(limbs.begin(), static_cast<unsigned>(term << 4) | static_cast<unsigned>(limbs.size()));
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(after(term)), limbs.begin(), limbs.end());
  }
  // Takes out the first record of `term`.
  void remove_first(int term) {
    const std::size_t at = after(term - 1);
    ASSERT_EQ(static_cast<int>(words[at] >> 4), term);
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(at),
                words.begin() + static_cast<std::ptrdiff_t>(at + 1 + (words[at] & 0xF)));
  }
};

TEST(Seqdump, AFileEndingInTheRecordsOfAnOpenTermEndsInItsOpenLine) {
  // A file whose last records are those of a term they do not factor
  // completely (1282399, one of the three primes above 2^16 of 2010's term
  // 142), as other writers leave an open term: the audit stops there, and
  // the text ends there, open, the stored factor among the known ones; no
  // fault. seqload of the text writes the complete terms only.
  Workdir dir;
  ASSERT_EQ(dir.run("seqload", {dir.put("in.elf", joined(first_lines(sample("alq_2010.elf"), 142)))}).status, 0);
  const std::string complete = read_file(dir / "2010.alq");
  Image image(complete);
  image.insert(142, {1282399 & 0xFFFF, 1282399 >> 16});
  dir.put("2010.alq", image.bytes());
  RunResult r = dir.run("seqdump", {"2010.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, joined(first_lines(canonical("alq_2010.elf"), 142)) +
                       "142 .   1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399 * C16\n");
  r = dir.run("seqdump", {"--summary", "2010.alq"});
  EXPECT_EQ(r.out.substr(r.out.size() - 6), " open\n") << r.out;
  Workdir other;
  r = other.run("seqload", {other.put("in.elf", r.out.empty() ? "" : dir.run("seqdump", {"2010.alq"}).out)});
  EXPECT_EQ(r.out, "Wrote 2010.alq: 142 terms; term 142 is open (C16)\n");
  EXPECT_EQ(read_file(other / "2010.alq"), complete);
}

TEST(Seqdump, DamagedFilesAreReportedAndTheTextCutShort) {
  struct Case {
    const char* what;
    const char* file;
    const char* start;
    std::function<void(Image&)> damage;
    std::string err;
    std::size_t lines;  // of the sample, the text then ends
  };
  const Case cases[] = {
      {"a factor that doesn't divide", "alq_138.elf", "138", [](Image& i) { i.insert(9, {313}); },
       "138:9 Factor which doesn't divide removed\n", 9},
      {"a doubly represented factor", "alq_138.elf", "138", [](Image& i) { i.insert(3, {3}); },
       "138:3 Doubly represented factor (3) removed\n", 3},
      {"a malformed record", "alq_138.elf", "138", [](Image& i) { i.insert(5, {1}); },
       "138:5 Malformed record removed\n", 5},
      {"two faults", "alq_138.elf", "138",
       [](Image& i) {
         i.insert(7, {3});
         i.insert(20, {0, 0});
       },
       "138:7 Doubly represented factor (3) removed\n138:20 Malformed record removed\n", 7},
      // Term 142 is 2^2 * 3 * 7 * 13 * 1282399 * 11863471 * 90872039.
      {"a missing factor above 2^16 with terms after it", "alq_2010.elf", "2010",
       [](Image& i) { i.remove_first(142); }, "2010:142 Missing factor > 2^16\n", 142},
  };
  for (const Case& c : cases) {
    Workdir dir;
    ASSERT_EQ(dir.run("seqload", {dir.put("in.elf", sample(c.file))}).status, 0);
    const std::string alq = std::string(c.start) + ".alq";
    Image image(read_file(dir / alq));
    c.damage(image);
    dir.put(alq, image.bytes());
    RunResult r = dir.run("seqdump", {alq});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, joined(first_lines(canonical(c.file), c.lines))) << c.what;
    EXPECT_EQ(read_file(dir / alq), image.bytes()) << c.what;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{alq, "in.elf", "primetab.bin"})) << c.what;
  }
}

TEST(Seqdump, APrimeBelow65536ThatTheFileLacksIsShownAndReported) {
  // The audit would insert it: the file needs repair, though its text is
  // whole.
  Workdir dir;
  ASSERT_EQ(dir.run("seqload", {dir.put("in.elf", sample("alq_138.elf"))}).status, 0);
  Image image(read_file(dir / "138.alq"));
  std::size_t at = 0;
  while ((image.words[at] & 0xF) != 1) at += 1 + (image.words[at] & 0xF);
  const int term = static_cast<int>(image.words[at] >> 4);
  const unsigned prime = image.words[at + 1];
  image.remove_first(term);
  dir.put("138.alq", image.bytes());
  RunResult r = dir.run("seqdump", {"138.alq"});
  EXPECT_EQ(r.status, 1);
  // As seqaudit logs it: the prime, and any other that trial division then
  // finds in what is left of the term.
  const std::string inserted = "138:" + std::to_string(term) + " Factor inserted: ";
  EXPECT_EQ(r.err.rfind(inserted + std::to_string(prime) + "\n", 0), 0u) << r.err;
  for (const std::string& line : lines_of(r.err)) EXPECT_EQ(line.rfind(inserted, 0), 0u) << line;
  EXPECT_EQ(r.out, canonical("alq_138.elf"));
  r = dir.run("seqdump", {"--summary", "--tsv", "138.alq"});
  EXPECT_EQ(lines_of(r.out).back(), "138\t176\t2\t59\t1\t0\tno\tneeds repair at term " + std::to_string(term));
}

TEST(Seqdump, ToAFileAndOfSeveralFiles) {
  Workdir dir;
  ASSERT_EQ(dir.run("seqload", {dir.put("a.elf", sample("alq_220.elf")), dir.put("b.elf", sample("alq_2004.elf"))})
                .status,
            0);
  dir.put("out.txt", "old text");
  RunResult r = dir.run("seqdump", {"-o", "out.txt", "220.alq", "2004.alq"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir / "out.txt"), canonical("alq_220.elf") + canonical("alq_2004.elf"));
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"2004.alq", "220.alq", "a.elf", "b.elf", "out.txt", "primetab.bin"}));

  // A file that cannot be read and a name that is no start number are
  // reported; the others are dumped all the same.
  dir.put("x.alq", "");
  r = dir.run("seqdump", {"404.alq", "x.alq", "220.alq"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Couldn't open 404.alq: No such file or directory\nx.alq: not a start number\n220:2 Cycle: term 2 is "
                   "term 0 again\n");
  EXPECT_EQ(r.out, canonical("alq_220.elf"));

  // An output that cannot be written leaves nothing behind.
  r = dir.run("seqdump", {"-o", "no/such/dir/out.txt", "220.alq"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, 33), "220:2 Cycle: term 2 is term 0 aga");
  EXPECT_NE(r.err.find("Couldn't write no/such/dir/out.txt"), std::string::npos);

  // A file of 64000 bytes or more is read only with --no-size-limit, as
  // seqaudit reads it; words after the term where 138 reaches 1 are never
  // read.
  ASSERT_EQ(dir.run("seqload", {dir.put("c.elf", sample("alq_138.elf"))}).status, 0);
  std::string large = read_file(dir / "138.alq");
  large.resize(64000, '\0');
  dir.put("138.alq", large);
  r = dir.run("seqdump", {"138.alq"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "138.alq: Error: buffer too small (--no-size-limit reads it)\n");
  r = dir.run("seqdump", {"--no-size-limit", "138.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, canonical("alq_138.elf"));

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-o"}, {"--tsv", "220.alq"}, {"--frob", "220.alq"}}) {
    r = dir.run("seqdump", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Usage: seqdump"), std::string::npos);
  }
}

// Every entry below `dir` with its bytes (a link with what it points to).
std::map<std::string, std::string> contents(const std::string& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = e.path().lexically_relative(dir).string();
    if (e.is_symlink())
      all[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      all[name] = read_file(e.path().string());
    else
      all[name] = "(directory)";
  }
  return all;
}

TEST(Seqdump, OutputIsReplacedOnlyByAWholeTextAndNeverIsASequenceFile) {
  Workdir dir;
  ASSERT_EQ(dir.run("seqload", {dir.put("a.elf", sample("alq_138.elf")), dir.put("b.elf", sample("alq_220.elf"))})
                .status,
            0);
  ASSERT_EQ(dir.run("seqdump", {"-o", "138.elf", "138.alq"}).status, 0);
  ASSERT_EQ(read_file(dir / "138.elf"), canonical("alq_138.elf"));
  Image damaged(read_file(dir / "138.alq"));
  damaged.insert(9, {313});
  std::filesystem::create_directory(dir / "damaged");
  dir.put("damaged/138.alq", damaged.bytes());
  std::filesystem::create_symlink("220.alq", dir / "notes.txt");

  const std::string left = "138.elf is left as it was: not every file could be dumped whole\n";
  const std::string refused = " names a sequence file; seqdump never writes over one\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-o", "138.elf", "139.alq"}, "Couldn't open 139.alq: No such file or directory\n" + left},
      {{"-o", "138.elf", "138.alq", "139.alq"}, "Couldn't open 139.alq: No such file or directory\n" + left},
      {{"-o", "138.elf", "damaged/138.alq"}, "138:9 Factor which doesn't divide removed\n" + left},
      {{"--summary", "-o", "138.elf", "220.alq", "139.alq"}, "220:2 Cycle: term 2 is term 0 again\nCouldn't open 139.alq: No such file or directory\n" + left},
      {{"-o", "220.alq", "138.alq"}, "seqdump: -o 220.alq" + refused},
      {{"-o", "220.ALQ", "138.alq"}, "seqdump: -o 220.ALQ" + refused},
      {{"-o", "damaged/276.Alq", "138.alq"}, "seqdump: -o damaged/276.Alq" + refused},
      // A link leads to the file seqaudit audits.
      {{"-o", "notes.txt", "138.alq"}, "seqdump: -o notes.txt" + refused},
  };
  const std::map<std::string, std::string> before = contents(dir.path());
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(args[1] + " " + args.back());
    RunResult r = dir.run("seqdump", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, err.size()), err);
    EXPECT_EQ(contents(dir.path()), before) << "every byte as it was";
  }
  // A table says of a damaged file that it is, in its row: the table is
  // whole, and written; the status tells of the damage.
  RunResult r = dir.run("seqdump", {"--summary", "-o", "table.txt", "220.alq", "damaged"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "220:2 Cycle: term 2 is term 0 again\n138:9 Factor which doesn't divide removed\n");
  EXPECT_EQ(read_file(dir / "table.txt"),
            "   138     8. sz   4 2 * 3^2 * 11 * 19  guide 2 * 3^2  class  1          needs repair at term 9\n"
            "   220     2. sz   3 2^2 * 5 * 11       guide 2^2      class  2          amicable with 284\n");
}

// -o names what the text is written to: a link's target, a FIFO, a
// device, the program's own standard output; never a new file in place of
// a link or a device.
TEST(Seqdump, OutputGoesWhereItsNameLeads) {
  Workdir dir;
  ASSERT_EQ(dir.run("seqload", {dir.put("a.elf", sample("alq_138.elf"))}).status, 0);
  const std::string text = canonical("alq_138.elf");
  std::filesystem::create_directory(dir / "notes");
  dir.put("notes/old.txt", "old\n");
  ASSERT_EQ(::chmod((dir / "notes/old.txt").c_str(), 0600), 0);
  std::filesystem::create_symlink("notes/old.txt", dir / "link.txt");
  std::filesystem::create_symlink("notes/new.txt", dir / "dangling.txt");

  RunResult r = dir.run("seqdump", {"-o", "link.txt", "138.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(read_file(dir / "notes/old.txt"), text);
  struct stat st;
  ASSERT_EQ(::stat((dir / "notes/old.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the target keeps its permissions";
  r = dir.run("seqdump", {"-o", "dangling.txt", "138.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(read_file(dir / "notes/new.txt"), text);
  EXPECT_EQ(contents(dir / "notes").size(), 2u) << "no temporary is left";

  // Standard output by its name, a pipe or a regular file, and the null
  // device: nothing replaces them.
  r = dir.run("seqdump", {"-o", "/dev/stdout", "138.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, text);
  testsupport::RunOptions to_file;
  to_file.cwd = dir.path();
  to_file.args = {"-o", "/dev/stdout", "138.alq"};
  to_file.output_file = dir / "out.txt";
  r = testsupport::run(testsupport::built("seqdump"), to_file);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "out.txt"), text);
  r = dir.run("seqdump", {"-o", "/dev/null", "138.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A FIFO is written to as a stream, and stays a FIFO.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string through_fifo;
  std::thread reader([&] { through_fifo = read_file(dir / "fifo"); });
  r = dir.run("seqdump", {"-o", "fifo", "138.alq"});
  // Should seqdump not have opened it, the reader is let go all the same.
  if (const int fd = ::open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(through_fifo, text);
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  r = dir.run("seqdump", {"-o", "notes", "138.alq"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Couldn't write notes: Is a directory\n");
}

TEST(Seqdump, SummaryOfADirectory) {
  Workdir dir;
  std::filesystem::create_directory(dir / "seq");
  std::vector<std::string> texts = {"-C", "seq"};
  for (const char* file : {"alq_220.elf", "alq_138.elf", "alq_2010.elf", "alq_2002.elf", "alq_2058.elf",
                           "alq_12496.elf", "alq_2008.elf", "alq_2000.elf"})
    texts.push_back(dir.put(file, sample(file)));
  texts.push_back(dir.put("1184.elf", "0 . 1184 = 2^5 * 37\n"));
  texts.push_back(dir.put("1210.elf", "0 . 1210 = 2 * 5 * 11^2\n"));
  ASSERT_EQ(dir.run("seqload", texts).status, 0);
  // 2000 cut inside its last word; 2002 with a record of 3 at term 3,
  // which does not divide that term, 2290's successor.
  dir.put("seq/2000.alq", read_file(dir / "seq/2000.alq") + "\x01");
  Image damaged(read_file(dir / "seq/2002.alq"));
  damaged.insert(3, {3});
  dir.put("seq/2002.alq", damaged.bytes());

  // Rows in numerical order. 138 ends at the prime 59 (no guide: odd); 2010
  // at an open term, 2^2 * 7 its guide, of class 2 - 3, a driver; 2058 at a
  // complete term before one that its file would need records for. 220 and
  // 284, 1184 and 1210 are amicable pairs; 12496 a cycle of five; 2008
  // enters the cycle of 1184 at its term 3, which 1184 is in too.
  RunResult r = dir.run("seqdump", {"--summary", "seq"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "1184:2 Cycle: term 2 is term 0 again\n1210:2 Cycle: term 2 is term 0 again\n"
                   "12496:5 Cycle: term 5 is term 0 again\n2002:3 Factor which doesn't divide removed\n"
                   "2008:5 Cycle: term 5 is term 3 again\n220:2 Cycle: term 2 is term 0 again\n");
  EXPECT_EQ(r.out,
            "   138   176. sz   2 59                             guide 1        class  0          ends at prime 59\n"
            "   220     2. sz   3 2^2 * 5 * 11                   guide 2^2      class  2          amicable with 284\n"
            "  1184     2. sz   4 2^5 * 37                       guide 2^5      class  5          amicable with 1210\n"
            "  1210     2. sz   4 2 * 5 * 11^2                   guide 2        class  1          amicable with 1184\n"
            "  2000    15. sz   2 43                             guide 1        class  0          cut short at term 15\n"
            "  2002     2. sz   4 2 * 5 * 229                    guide 2        class  1          needs repair at term 3\n"
            "  2008     5. sz   4 2^5 * 37                       guide 2^5      class  5          enters cycle of 1184 at 3\n"
            "  2010   151. sz  26 2^2 * 3^3 * 7 * C24            guide 2^2 * 7  class -1  driver  open\n"
            "  2058   150. sz  22 2 * 61 * 22594041310314743527  guide 2        class  1          open\n"
            " 12496     5. sz   5 2^4 * 11 * 71                  guide 2^4      class  4          sociable, period 5\n");
  r = dir.run("seqdump", {"--summary", "--tsv", "seq/220.alq", "seq/2010.alq", "seq/2002.alq", "seq/138.alq"});
  EXPECT_EQ(r.out,
            "start\tindex\tdigits\tfactors\tguide\tclass\tdriver\tstatus\n"
            "138\t176\t2\t59\t1\t0\tno\tends at prime 59\n"
            "220\t2\t3\t2^2 * 5 * 11\t2^2\t2\tno\tamicable with 284\n"
            "2002\t2\t4\t2 * 5 * 229\t2\t1\tno\tneeds repair at term 3\n"
            "2010\t151\t26\t2^2 * 3^3 * 7 * C24\t2^2 * 7\t-1\tyes\topen\n");
  EXPECT_FALSE(testsupport::file_exists(dir / "seq/checklog.txt"));
  EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt"));
}

TEST(Seqdump, SummaryNamesTheSequenceEachRunsInto) {
  // One line each is enough: the text goes on while terms factor.
  //   30 42 54 66 78 90 144 259 45 33 15 9 4 3   42 is term 1 of 30
  //   95 25 6                                     25 is term 1 of 95
  //   218 is term 18 of 2004 and term 7 of 2000
  Workdir dir;
  std::filesystem::create_directory(dir / "seq");
  const std::pair<const char*, const char*> starts[] = {
      {"30", "2 * 3 * 5"}, {"42", "2 * 3 * 7"}, {"95", "5 * 19"}, {"25", "5^2"}, {"6", "2 * 3"}};
  std::vector<std::string> texts = {"-C", "seq", dir.put("a.elf", sample("alq_2000.elf")),
                                    dir.put("b.elf", sample("alq_2004.elf"))};
  for (const auto& [start, factors] : starts)
    texts.push_back(dir.put(std::string(start) + ".elf", std::string("0 . ") + start + " = " + factors + "\n"));
  ASSERT_EQ(dir.run("seqload", texts).status, 0);

  // 95 merges into 25 before the cycle of 6 that both enter; 25 enters it.
  RunResult r = dir.run("seqdump", {"--summary", "seq/95.alq", "seq/42.alq", "seq/30.alq", "seq/25.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "    25     2. sz   1 2 * 3  guide 2 * 3  class -1  driver  enters cycle of 6 at 1\n"
            "    30    13. sz   1 3      guide 1      class  0          ends at prime 3\n"
            "    42    12. sz   1 3      guide 1      class  0          merged into 30 at 0\n"
            "    95     3. sz   1 2 * 3  guide 2 * 3  class -1  driver  merged into 25 at 1\n");

  // With 6 in the table, 95 meets 25 and 6, and would be named after 6,
  // at the first of its terms that 6 reaches; but that is where it enters
  // the cycle of 6, which says more. So for 25. 6 is perfect.
  r = dir.run("seqdump", {"--summary", "--tsv", "seq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "start\tindex\tdigits\tfactors\tguide\tclass\tdriver\tstatus\n"
            "6\t1\t1\t2 * 3\t2 * 3\t-1\tyes\tperfect\n"
            "25\t2\t1\t2 * 3\t2 * 3\t-1\tyes\tenters cycle of 6 at 1\n"
            "30\t13\t1\t3\t1\t0\tno\tends at prime 3\n"
            "42\t12\t1\t3\t1\t0\tno\tmerged into 30 at 0\n"
            "95\t3\t1\t2 * 3\t2 * 3\t-1\tyes\tenters cycle of 6 at 2\n"
            "2000\t15\t2\t43\t1\t0\tno\tends at prime 43\n"
            "2004\t26\t2\t43\t1\t0\tno\tmerged into 2000 at 18\n");

  // The same as JSON, numbers above 2^53 as strings. 2^64's successor,
  // 2^64 - 1 = 3 * 5 * 17 * 257 * 641 * 65537 * 6700417, is open to trial
  // division by the primes below 65536.
  const std::string big = "18446744073709551616";
  dir.put("big.elf", "0 . " + big + " = 2^64\n");
  ASSERT_EQ(dir.run("seqload", {"-C", "seq", "big.elf"}).status, 0);
  r = dir.run("seqdump", {"--summary", "--json", "seq/6.alq", "seq/95.alq", "seq/30.alq", "seq/" + big + ".alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[\n"
            "{\"start\": 6, \"index\": 1, \"digits\": 1, \"factors\": \"2 * 3\", \"guide\": \"2 * 3\", \"class\": -1, "
            "\"driver\": true, \"status\": \"perfect\", \"kind\": \"perfect\", \"period\": 1},\n"
            "{\"start\": 30, \"index\": 13, \"digits\": 1, \"factors\": \"3\", \"guide\": \"1\", \"class\": 0, "
            "\"driver\": false, \"status\": \"ends at prime 3\", \"kind\": \"ends_at_prime\", \"with\": 3},\n"
            "{\"start\": 95, \"index\": 3, \"digits\": 1, \"factors\": \"2 * 3\", \"guide\": \"2 * 3\", \"class\": -1, "
            "\"driver\": true, \"status\": \"enters cycle of 6 at 2\", \"kind\": \"enters_cycle\", \"with\": 6, \"at\": 2, "
            "\"period\": 1},\n"
            "{\"start\": \"" + big + "\", \"index\": 1, \"digits\": 20, \"factors\": \"3 * 5 * 17 * 257 * 641 * C12\", "
            "\"guide\": \"1\", \"class\": 0, \"driver\": false, \"status\": \"open\", \"kind\": \"open\"}\n"
            "]\n");
}

}  // namespace

namespace {

TEST(Companions, UseTheLibrarysPrimesWhateverPrimeTableFileLiesAround) {
  // A damaged table where seqaudit looks first stops seqaudit, which must
  // read it, and none of the others.
  Workdir dir;
  dir.put("primetab.bin", "damaged");
  RunResult r = dir.run("seqgen", {"276", "30"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  r = dir.run("seqdump", {"-o", "276.elf", "276.alq"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::filesystem::create_directory(dir / "copy");
  r = dir.run("seqload", {"-C", "copy", "276.elf"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir / "copy/276.alq"), read_file(dir / "276.alq"));
  r = dir.run("seqgen", {"--extend", "276.alq", "40"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  r = dir.run("seqaudit", {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nPRIMETAB.BIN is damaged\n");
}

}  // namespace

namespace {

TEST(Seqdump, RealSequencesGoRoundAndEachRowSaysWhereItStands) {
  // The 101 sequences 2000 to 2100, computed with PARI/GP, as files laid out
  // as seqgen lays them out: seqload of each one's text gives back the file,
  // byte for byte, and the table says of those that reach 1 that they end
  // at the prime before it.
  Workdir dir;
  std::filesystem::create_directory(dir / "seq");
  std::filesystem::create_directory(dir / "copy");
  std::vector<std::string> texts = {"-C", "copy"};
  for (const auto& [start, records] : audittest::real_sequences()) {
    dir.put("seq/" + start + ".alq", audittest::file_bytes(records));
    const RunResult r = dir.run("seqdump", {"-o", start + ".elf", "seq/" + start + ".alq"});
    ASSERT_EQ(r.status, 0) << start << r.err;
    texts.push_back(start + ".elf");
  }
  ASSERT_EQ(dir.run("seqload", texts).status, 0);
  for (const auto& [start, records] : audittest::real_sequences())
    EXPECT_EQ(read_file(dir / ("copy/" + start + ".alq")), read_file(dir / ("seq/" + start + ".alq"))) << start;

  const std::string json = read_file(std::string(SEQAUDIT_SOURCE_DIR) + "/tests/support/data/aliquot-2000-2100.json");
  const RunResult r = dir.run("seqdump", {"--summary", "--tsv", "seq"});
  std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 102u);
  rows.erase(rows.begin());
  int ended = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string start = rows[k].substr(0, rows[k].find('\t'));
    EXPECT_EQ(start, std::to_string(2000 + k)) << "numerical order";
    const std::size_t at = json.find("\"" + start + "\": {");
    const std::size_t reaches = json.find("\"reaches_one\": ", at);
    ASSERT_NE(reaches, std::string::npos);
    const bool reaches_one = json.compare(reaches + 15, 4, "true") == 0;
    const std::string status = rows[k].substr(rows[k].rfind('\t') + 1);
    if (reaches_one) {
      ++ended;
      EXPECT_TRUE(status.rfind("ends at prime ", 0) == 0 || status.rfind("merged into ", 0) == 0) << rows[k];
    } else {
      EXPECT_EQ(status.rfind("ends at prime", 0), std::string::npos) << rows[k];
    }
  }
  EXPECT_EQ(ended, 93);

  // The JSON form reads back as the same rows, field for field.
  const RunResult j = dir.run("seqdump", {"--summary", "--json", "seq"});
  const testsupport::Json table = testsupport::JsonReader(j.out).document();
  ASSERT_EQ(table.items.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::vector<std::string> columns = [&] {
      std::vector<std::string> c;
      std::istringstream in(rows[k]);
      for (std::string f; std::getline(in, f, '\t');) c.push_back(f);
      return c;
    }();
    ASSERT_EQ(columns.size(), 8u) << rows[k];
    const testsupport::Json& row = table.items[k];
    EXPECT_EQ(row.keys[0], "start");
    const char* names[] = {"start", "index", "digits", "factors", "guide", "class"};
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(row[names[c]].text, columns[c]) << rows[k];
    EXPECT_EQ(row["driver"].truth, columns[6] == "yes") << rows[k];
    EXPECT_EQ(row["status"].text, columns[7]) << rows[k];
    const std::string kind = row["kind"].text;
    if (kind == "ends_at_prime") {
      EXPECT_EQ("ends at prime " + row["with"].text, columns[7]);
    }
    if (kind == "merged") {
      EXPECT_EQ("merged into " + row["with"].text + " at " + row["at"].text, columns[7]);
    }
  }
}

}  // namespace
