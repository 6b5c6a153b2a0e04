// The prime table: where the program looks for it, what it accepts, and the
// generator that writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

#include "arith.h"
#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Workdir;
using testsupport::RunResult;

// The 6542 primes below 65536 from GMP, as file bytes.
std::string gmp_table(int count) {
  // Each prime takes two bytes, low byte first: 263 is 0x0107 and is stored as 07 01. The count
  // can be 6542 at most, since the next prime, 65537, needs a third byte.
  std::string bytes;
  mpz_class p = 2;
  for (int i = 0; i < count; ++i) {
    unsigned v = static_cast<unsigned>(p.get_ui());
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
  }
  return bytes;
}

// The whole table with the word at a zero-based index replaced. Its length stays right, so only a
// check of the contents can reject it. The index must be below the prime count, as the two writes
// are unchecked.
std::string damaged_word(int index, unsigned value) {
  std::string t = gmp_table(arith::kPrimeCount);
  t[2 * index] = static_cast<char>(value & 0xFF);
  t[2 * index + 1] = static_cast<char>(value >> 8);
  return t;
}

// Compared as whole strings, so a table of the wrong length fails as well as one with a wrong
// prime.
TEST(PrimeTable, GmpAgreesWithTheBuiltTable) {
  EXPECT_EQ(audittest::prime_table_bytes(), gmp_table(arith::kPrimeCount));
}

// One layout of tables and what the run makes of it. The working directory is a/b/work, so a/b is
// its parent and a is two levels up; an empty list means no table anywhere.
struct Placement {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // path below the root, bytes
  std::string out;
  int status;
};

TEST(PrimeTable, SearchOrderAndCheck) {
  const std::string good = gmp_table(arith::kPrimeCount);
  // Ends at 65519: every word in it is right and only the last prime, 65521, is missing.
  const std::string short_table = good.substr(0, good.size() - 2);
  // Index 100 holds the 101st prime, 547, which becomes 0.
  const std::string wrong = damaged_word(100, 0);
  const std::string found = "7:0\n";
  const std::string damaged = "\nPRIMETAB.BIN is damaged\n";
  // Where two tables are present, one is good and one damaged, so the output tells which was read.
  // A damaged table found first ends the run even if a good one lies further on. In byte order 'P'
  // (0x50) comes before 'p' (0x70).
  const Placement placements[] = {
      {"in the working directory", {{"a/b/work/PRIMETAB.BIN", good}}, found, 0},
      {"generator's name", {{"a/b/work/primetab.bin", good}}, found, 0},
      {"mixed case", {{"a/b/work/PrimeTab.Bin", good}}, found, 0},
      {"only in the parent", {{"a/b/PRIMETAB.BIN", good}}, found, 0},
      {"parent's table is used", {{"a/b/PRIMETAB.BIN", wrong}}, damaged, 1},
      {"only two levels up", {{"a/primetab.bin", good}}, found, 0},
      {"two levels up is used", {{"a/primetab.bin", short_table}}, damaged, 1},
      {"working directory first", {{"a/b/work/primetab.bin", good}, {"a/b/PRIMETAB.BIN", wrong}}, found, 0},
      {"first found is taken", {{"a/b/work/primetab.bin", wrong}, {"a/b/PRIMETAB.BIN", good}}, damaged, 1},
      {"first name in byte order", {{"a/b/work/PRIMETAB.BIN", wrong}, {"a/b/work/primetab.bin", good}}, damaged, 1},
      {"first name in byte order, good",
       {{"a/b/work/PRIMETAB.BIN", good}, {"a/b/work/primetab.bin", wrong}},
       found,
       0},
      {"words after the table ignored", {{"a/b/work/primetab.bin", good + "\x01\x02\x03"}}, found, 0},
      {"one word short", {{"a/b/work/primetab.bin", short_table}}, damaged, 1},
      {"empty", {{"a/b/work/primetab.bin", ""}}, damaged, 1},
      {"a composite among the primes", {{"a/b/work/primetab.bin", damaged_word(6541, 65535)}}, damaged, 1},
      {"generated for fewer primes", {{"a/b/work/primetab.bin", gmp_table(100)}}, damaged, 1},
      {"beside the program", {{"bin/primetab.bin", good}}, found, 0},
      {"nowhere", {}, "\nCouldn't find PRIMETAB.BIN\n", 1},
  };
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.what);
    Workdir dir(false);
    // Run from below the root, so that bin/primetab.bin is the table beside the program.
    const std::string program = dir.own_program();
    for (const auto& [path, bytes] : p.files) testsupport::write_file(dir.root() + "/" + path, bytes);
    // An empty file for the prime 7 needs no repair, so a run that accepts its table prints just
    // "7:0".
    dir.put("7.alq", "");
    RunResult r = dir.run_program(program);
    EXPECT_EQ(r.out, p.out);
    EXPECT_EQ(r.status, p.status);
    // Nothing else happens before the table is loaded.
    EXPECT_EQ(dir.has("deb.txt"), p.status == 0);
  }
}

TEST(PrimeTable, TableMayBeALink) {
  Workdir dir(false);
  const std::string program = dir.own_program();
  // Outside the directories searched and under another name, so the run can succeed only through
  // the link.
  testsupport::write_file(dir.root() + "/kept-elsewhere.bin", gmp_table(arith::kPrimeCount));
  std::filesystem::create_symlink(dir.root() + "/kept-elsewhere.bin", dir / "PRIMETAB.BIN");
  dir.put("7.alq", "");
  RunResult r = dir.run_program(program);
  EXPECT_EQ(r.out, "7:0\n");
  EXPECT_EQ(r.status, 0);
}

TEST(PrimeTable, GeneratorWritesTheTableThatTheReaderExpects) {
  Workdir dir(false);
  // The generator has to replace what is there, leaving none of the old bytes.
  dir.put("primetab.bin", "an older file of another length");
  RunResult r = dir.run_program(testsupport::built("primegen"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Generating Prime Table\n 2 3 5 7 11 13 17 19 23 29\n 65479 65497 65519 65521\n");
  EXPECT_EQ(dir.get("primetab.bin"), gmp_table(arith::kPrimeCount));
  dir.put("7.alq", "");
  // The program now loads the generator's own output, the only table in this layout.
  EXPECT_EQ(dir.run_program(dir.own_program()).out, "7:0\n");
}

TEST(PrimeTable, GeneratorThatCannotWriteSaysSo) {
  Workdir dir(false);
  std::filesystem::create_directory(dir / "primetab.bin");  // cannot be replaced by a file
  RunResult r = dir.run_program(testsupport::built("primegen"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Generating Prime Table\n 2 3 5 7 11 13 17 19 23 29\n 65479 65497 65519 65521\n"
            "\nCouldn't write primetab.bin\n");
  // The directory still stands and no partly written file is left beside it.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"primetab.bin"});
}

TEST(PrimeTable, GeneratorSizes) {
  struct Size {
    int k_max;
    std::string out;
    bool writes;
  };
  // The last line shows the four largest primes of the table, so at size 10 it repeats the end of
  // the first. Sizes 9 and 6543 lie just outside the accepted range.
  const Size sizes[] = {
      {100, "Generating Prime Table\n 2 3 5 7 11 13 17 19 23 29\n 509 521 523 541\n", true},
      {10, "Generating Prime Table\n 2 3 5 7 11 13 17 19 23 29\n 17 19 23 29\n", true},
      {9, "Prime table size 9 is not in 10 to 6542, nothing written\n", false},
      {6543, "Prime table size 6543 is not in 10 to 6542, nothing written\n", false},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.k_max);
    Workdir dir(false);
    // The generator writes into the current directory, so the change is made in a child and the
    // test's own directory stays put. If it fails, nothing is generated and the output comparison
    // fails.
    RunResult r = testsupport::run_in_child([&] {
      if (chdir(dir.path().c_str()) == 0) arith::generate_primetable(s.k_max);
    });
    EXPECT_EQ(r.out, s.out);
    EXPECT_EQ(dir.has("primetab.bin"), s.writes);
    if (s.writes) {
      EXPECT_EQ(dir.get("primetab.bin"), gmp_table(s.k_max));
    }
  }
}

}  // namespace
