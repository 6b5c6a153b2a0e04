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
#include <thread>

#include "support/process.h"
#include "text/text_support.h"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using texttest::first_lines;
using texttest::joined;
using texttest::lines_of;
using texttest::sample;
using texttest::ToolDir;

// The sample as this system writes it: one layout, LF line ends.
std::string canonical(const std::string& file) {
  std::string out;
  for (const std::string& line : lines_of(sample(file))) {
    const std::size_t dot = line.find('.');
    out += line.substr(0, dot) + ".   " + line.substr(line.find_first_not_of(" \t", dot + 1)) + "\n";
  }
  return out;
}

// seqload of `text` into a fresh directory, then seqdump of the file: the
// text it gives, after checking that seqaudit finds nothing to repair there.
// An open last line is where the audit stops, which it logs and nothing
// else.
std::string round_trip(const std::string& text, const std::string& start) {
  ToolDir dir;
  RunResult r = dir.run("seqload", {dir.put("in.elf", text)});
  EXPECT_EQ(r.status, 0) << r.err;
  const bool open = r.out.find(", the last one open") != std::string::npos;
  r = dir.run("seqdump", {start + ".alq"});
  EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt")) << start;
  const std::string bytes = read_file(dir / (start + ".alq"));
  RunResult audit = dir.run("seqaudit", {});
  const std::string last = lines_of(text).back();
  const std::string stop = start + ":" + last.substr(0, last.find(' ')) + " Missing factor > 2^16\n";
  if (open && testsupport::file_exists(dir / "checklog.txt")) {
    EXPECT_EQ(read_file(dir / "checklog.txt"), stop);
  } else {
    EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt")) << start << read_file(dir / "checklog.txt");
  }
  EXPECT_EQ(read_file(dir / (start + ".alq")), bytes);
  return r.out;
}

TEST(Seqdump, SamplesAsTextAndBack) {
  // 2010's line 150 lists only its primes below 65536, but what is left is a
  // prime, so the text goes on to the first term that is not completely
  // factored. So do 2046, 2058 and 276; 1248's last line is open indeed.
  const std::string beyond_2010 =
      "150 .   30387111812369998150546620 = 2^2 * 3^6 * 5 * 7 * 11^3 * 41 * 5455969673813287\n"
      "151 .   92816021832488595933332292 = 2^2 * 3^3 * 7\n";
  struct Case {
    const char* file;
    const char* start;
    std::string expected;  // empty: the sample's lines but the last, and more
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
      {"1248.elf", "1248", canonical("1248.elf"), ""},
      {"alq_2010.elf", "2010", joined(first_lines(canonical("alq_2010.elf"), 150)) + beyond_2010, ""},
      {"alq_2046.elf", "2046", "", ""},
      {"alq_2058.elf", "2058", "", ""},
      {"alq_276.elf", "276", "", ""},
  };
  for (const Case& c : cases) {
    ToolDir dir;
    RunResult r = dir.run("seqload", {dir.put("in.elf", sample(c.file))});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string alq = std::string(c.start) + ".alq";
    const std::string bytes = read_file(dir / alq);
    r = dir.run("seqdump", {alq});
    EXPECT_EQ(r.status, 0) << c.file << r.err;
    EXPECT_EQ(r.err, c.err) << c.file;
    if (!c.expected.empty()) {
      EXPECT_EQ(r.out, c.expected) << c.file;
    } else {
      const std::vector<std::string> sample_lines = lines_of(canonical(c.file));
      const std::vector<std::string> complete(sample_lines.begin(), sample_lines.end() - 1);
      EXPECT_GT(lines_of(r.out).size(), sample_lines.size()) << c.file;
      EXPECT_EQ(first_lines(r.out, complete.size()), complete) << c.file;
    }
    // Only read: the file as it was, no log, no run log.
    EXPECT_EQ(read_file(dir / alq), bytes);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{alq, "in.elf"}));

    EXPECT_EQ(round_trip(r.out, c.start), r.out) << c.file;
  }
}

TEST(Seqdump, FilesOfSeqgenAsTextAndBack) {
  ToolDir dir;
  ASSERT_EQ(dir.run("seqgen", {"1248", "61"}).status, 0);
  ASSERT_EQ(dir.run("seqgen", {"276", "80"}).status, 0);
  RunResult r = dir.run("seqdump", {"1248.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> head = first_lines(canonical("1248.elf"), 61);
  EXPECT_EQ(first_lines(r.out, head.size()), head);
  EXPECT_EQ(round_trip(r.out, "1248"), r.out);

  r = dir.run("seqdump", {"276.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(first_lines(r.out, 3), (std::vector<std::string>{"0 .   276 = 2^2 * 3 * 23", "1 .   396 = 2^2 * 3^2 * 11",
                                                             "2 .   696 = 2^3 * 3 * 29"}));
  EXPECT_GE(lines_of(r.out).size(), 80u);
  EXPECT_EQ(round_trip(r.out, "276"), r.out);
}

TEST(Seqdump, OpenTermWithAStoredFactorEndsTheText) {
  // The open last line keeps 1282399 of the three primes above 2^16 of term
  // 142: the audit stops there with the composite rest, and so does the
  // text, with the stored factor among the known ones; no fault.
  std::vector<std::string> lines = first_lines(canonical("alq_2010.elf"), 143);
  lines[142] = "142 .   1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399";
  ToolDir dir;
  ASSERT_EQ(dir.run("seqload", {dir.put("in.elf", joined(lines))}).status, 0);
  RunResult r = dir.run("seqdump", {"2010.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, joined(lines));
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
    ToolDir dir;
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
    EXPECT_EQ(dir.names(), (std::vector<std::string>{alq, "in.elf"})) << c.what;
  }
}

TEST(Seqdump, ToAFileAndOfSeveralFiles) {
  ToolDir dir;
  ASSERT_EQ(dir.run("seqload", {dir.put("a.elf", sample("alq_220.elf")), dir.put("b.elf", sample("alq_2004.elf"))})
                .status,
            0);
  dir.put("out.txt", "old text");
  RunResult r = dir.run("seqdump", {"-o", "out.txt", "220.alq", "2004.alq"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir / "out.txt"), canonical("alq_220.elf") + canonical("alq_2004.elf"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"2004.alq", "220.alq", "a.elf", "b.elf", "out.txt"}));

  // A file that cannot be read and a name that is no start number are
  // reported; the others are dumped all the same.
  dir.put("x.alq", "");
  r = dir.run("seqdump", {"404.alq", "x.alq", "220.alq"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Couldn't open 404.alq\nx.alq: not a start number\n220:2 Cycle: term 2 is term 0 again\n");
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
  ToolDir dir;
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
      {{"-o", "138.elf", "139.alq"}, "Couldn't open 139.alq\n" + left},
      {{"-o", "138.elf", "138.alq", "139.alq"}, "Couldn't open 139.alq\n" + left},
      {{"-o", "138.elf", "damaged/138.alq"}, "138:9 Factor which doesn't divide removed\n" + left},
      {{"--summary", "-o", "138.elf", "220.alq", "damaged"},
       "220:2 Cycle: term 2 is term 0 again\n138:9 Factor which doesn't divide removed\n" + left},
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
}

// -o names what the text is written to: a link's target, a FIFO, a
// device, the program's own standard output; never a new file in place of
// a link or a device.
TEST(Seqdump, OutputGoesWhereItsNameLeads) {
  ToolDir dir;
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
  ToolDir dir;
  std::filesystem::create_directory(dir / "seq");
  ASSERT_EQ(dir.run("seqload", {"-C", "seq", dir.put("a.elf", sample("alq_220.elf")),
                                dir.put("b.elf", sample("alq_138.elf")), dir.put("c.elf", sample("alq_2010.elf")),
                                dir.put("d.elf", sample("alq_2002.elf")), dir.put("e.elf", sample("alq_2058.elf"))})
                .status,
            0);
  // 138 ends at the prime 59 (no guide: odd); 2010 at an open term, 2^2 * 7
  // its guide, of class 2 - 3, a driver; 220 comes back to 220, guide 2^2.
  // 2058 ends at 2 * C20: guide 2 of class 1, no driver. 2002's term 7,
  // 694, is term 171 of 138.
  RunResult r = dir.run("seqdump", {"--summary", "seq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "   138   176. sz   2 59                   guide 1        class  0\n"
            "  2002    12. sz   2 59                   guide 1        class  0          merged into 138 at 7\n"
            "  2010   151. sz  26 2^2 * 3^3 * 7 * C24  guide 2^2 * 7  class -1  driver\n"
            "  2058   155. sz  21 2 * C20              guide 2        class  1\n"
            "   220     2. sz   3 2^2 * 5 * 11         guide 2^2      class  2\n");
  r = dir.run("seqdump", {"--summary", "--tsv", "seq/220.alq", "seq/2010.alq", "seq/2002.alq", "seq/138.alq"});
  EXPECT_EQ(r.out,
            "start\tindex\tdigits\tfactors\tguide\tclass\tdriver\tmerged\n"
            "220\t2\t3\t2^2 * 5 * 11\t2^2\t2\tno\t\n"
            "2010\t151\t26\t2^2 * 3^3 * 7 * C24\t2^2 * 7\t-1\tyes\t\n"
            "2002\t12\t2\t59\t1\t0\tno\t138:7\n"
            "138\t176\t2\t59\t1\t0\tno\t\n");
  EXPECT_FALSE(testsupport::file_exists(dir / "seq/checklog.txt"));
  EXPECT_FALSE(testsupport::file_exists(dir / "checklog.txt"));
}

TEST(Seqdump, SummaryNamesTheSequenceEachRunsInto) {
  // One line each is enough: the text goes on while terms factor.
  //   30 42 54 66 78 90 144 259 45 33 15 9 4 3   42 is term 1 of 30
  //   95 25 6                                     25 is term 1 of 95
  //   218 is term 18 of 2004 and term 7 of 2000
  ToolDir dir;
  std::filesystem::create_directory(dir / "seq");
  const std::pair<const char*, const char*> starts[] = {
      {"30", "2 * 3 * 5"}, {"42", "2 * 3 * 7"}, {"95", "5 * 19"}, {"25", "5^2"}, {"6", "2 * 3"}};
  std::vector<std::string> texts = {"-C", "seq", dir.put("a.elf", sample("alq_2000.elf")),
                                    dir.put("b.elf", sample("alq_2004.elf"))};
  for (const auto& [start, factors] : starts)
    texts.push_back(dir.put(std::string(start) + ".elf", std::string("0 . ") + start + " = " + factors + "\n"));
  ASSERT_EQ(dir.run("seqload", texts).status, 0);

  RunResult r = dir.run("seqdump", {"--summary", "seq/30.alq", "seq/42.alq", "seq/95.alq", "seq/25.alq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "    30    13. sz   1 3      guide 1      class  0\n"
            "    42    12. sz   1 3      guide 1      class  0          merged into 30 at 0\n"
            "    95     3. sz   1 2 * 3  guide 2 * 3  class -1  driver  merged into 25 at 1\n"
            "    25     2. sz   1 2 * 3  guide 2 * 3  class -1  driver\n");
  r = dir.run("seqdump", {"--summary", "--tsv", "seq/42.alq", "seq/30.alq", "seq/95.alq", "seq/25.alq"});
  EXPECT_EQ(r.out,
            "start\tindex\tdigits\tfactors\tguide\tclass\tdriver\tmerged\n"
            "42\t12\t1\t3\t1\t0\tno\t30:0\n"
            "30\t13\t1\t3\t1\t0\tno\t\n"
            "95\t3\t1\t2 * 3\t2 * 3\t-1\tyes\t25:1\n"
            "25\t2\t1\t2 * 3\t2 * 3\t-1\tyes\t\n");

  // With 6 in the table, 95 meets 25 and 6, and is named after 6, at the
  // first of its terms that 6 reaches; 25 runs into 6 as well. Rows are in
  // byte order of the names.
  r = dir.run("seqdump", {"--summary", "--tsv", "seq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "start\tindex\tdigits\tfactors\tguide\tclass\tdriver\tmerged\n"
            "2000\t15\t2\t43\t1\t0\tno\t\n"
            "2004\t26\t2\t43\t1\t0\tno\t2000:18\n"
            "25\t2\t1\t2 * 3\t2 * 3\t-1\tyes\t6:1\n"
            "30\t13\t1\t3\t1\t0\tno\t\n"
            "42\t12\t1\t3\t1\t0\tno\t30:0\n"
            "6\t1\t1\t2 * 3\t2 * 3\t-1\tyes\t\n"
            "95\t3\t1\t2 * 3\t2 * 3\t-1\tyes\t6:2\n");
}

}  // namespace
