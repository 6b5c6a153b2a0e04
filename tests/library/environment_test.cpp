// The library's environment: what a program sets is what the library uses,
// and without one the library still ends, shows and refuses as it should.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "arith.h"
#include "binding/library_environment.h"
#include "support/numbers.h"
#include "support/process.h"

namespace {

std::vector<std::string> lines;
int polls = 0;

void record(const char* line) { lines.push_back(line != nullptr ? line : "(cleared)"); }

// Asks to stop at the third poll.
bool third_poll() { return ++polls == 3; }

TEST(Environment, ProgressAndStopGoWhereTheProgramSaid) {
  arith::Environment e = binding::library_environment();
  e.progress = record;
  e.stop_requested = third_poll;
  arith::set_environment(e);
  static arith::big p[8];
  static int alfa[8];
  int q = 0;
  arith::big nn;
  arith::big unfactored;
  // 21: 5 is a fixed point of x^2 + 1 modulo 21, so only the stop ends it.
  testsupport::from_mpz(21, nn);
  arith::pollardRho(nn, p, alfa, &q, unfactored);
  arith::set_environment(binding::library_environment());

  EXPECT_EQ(polls, 3);
  EXPECT_EQ(q, 0);
  EXPECT_EQ(testsupport::to_mpz(unfactored), 21);
  // Every batch is shown before it is undone: lengths 100, 10, 1.
  EXPECT_EQ(lines, (std::vector<std::string>{"PollardRho:   1.32   100 ", "PollardRho:   1.32   10 ",
                                             "PollardRho:   1.32   1 ", "(cleared)"}));
}

TEST(Environment, WithoutOneTheLibraryUsesTheStandardLibraryAlone) {
  struct Case {
    const char* what;
    void (*body)();
    std::string out;
    int status;
  };
  const Case cases[] = {
      {"no table to read", [] { arith::read_primetable(); }, "\nCouldn't find PRIMETAB.BIN\n", 1},
      {"no table written",
       [] { arith::generate_primetable(10); },
       "Generating Prime Table\n 2 3 5 7 11 13 17 19 23 29\n 17 19 23 29\n\nCouldn't write primetab.bin\n",
       1},
      {"square root of a negative number",
       [] {
         arith::big x = {static_cast<arith::word>(2 | arith::kSignBit), 4};
         arith::big r;
         arith::BigUnsSqrt(x, r);
       },
       "Square root of negative number. Halt.\n",
       3},
      {"progress on standard output",
       [] {
         static arith::big p[8];
         static int alfa[8];
         int q = 0;
         arith::big nn;
         arith::big unfactored;
         testsupport::from_mpz(4294967297, nn);
         arith::pollardRho(nn, p, alfa, &q, unfactored);
       },
       "PollardRho:   9.63   100 \r" + std::string(35, ' ') + "\r",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    testsupport::RunResult r = testsupport::run_in_child([&] {
      if (chdir(dir.path().c_str()) != 0) return;
      arith::set_environment(arith::Environment{});
      c.body();
    });
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(testsupport::file_exists(dir / "primetab.bin"));
  }
}

}  // namespace
