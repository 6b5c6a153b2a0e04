// The line format on its own: reading every writer's layout, refusing what
// is not the format, what a line says about its own term, the guide and
// class of a term, the summary row, and the limits of the records.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "audit/sequence_file.h"
#include "support/numbers.h"
#include "text/guide.h"
#include "text/line_check.h"
#include "text/sequence_records.h"
#include "text/summary.h"
#include "text/term_line.h"
#include "support/text_support.h"

namespace {

using text::TermLine;

TermLine parsed(const std::string& s) {
  TermLine line;
  const std::string wrong = text::parse_term_line(s, line);
  EXPECT_EQ(wrong, "") << s;
  return line;
}

TEST(TermLine, ReadsEveryLayoutAndWritesOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 .   276 = 2^2 * 3 * 23", "0 .   276 = 2^2 * 3 * 23\n"},
      {"0 .\t 276 = 2^2 * 3 * 23", "0 .   276 = 2^2 * 3 * 23\n"},
      {"0.276=2^2*3*23\r", "0 .   276 = 2^2 * 3 * 23\n"},
      {" \t12 \t.\t\t 1210 =\t2 * 5 * 11 ^ 2 \t\r", "12 .   1210 = 2 * 5 * 11^2\n"},
      {"3 .   0004 = 2^2", "3 .   4 = 2^2\n"},
      // An open line with no factor known.
      {"7 .   1000003 =", "7 .   1000003 =\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::format_term_line(parsed(in)), out) << in;

  const std::string big_term(236, '9');
  EXPECT_EQ(text::format_term_line(parsed("1 . " + big_term + " = 3^2")), "1 .   " + big_term + " = 3^2\n");
}

TEST(TermLine, SaysWhatIsNotTheFormat) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "not a line INDEX . TERM = FACTORS"},
      {"<html><body>", "not a line INDEX . TERM = FACTORS"},
      {"0 276 = 2^2 * 3 * 23", "no '.' after the index"},
      {"0 . = 2", "no term after the '.'"},
      {"0 . 276 2^2 * 3 * 23", "no '=' after the term"},
      {"0 . 276 = 2^2 * 3 *", "the line ends in '*'"},
      {"0 . 276 = 2^2 * 3 * \r", "the line ends in '*'"},
      {"0 . 276 = 2^", "the line ends in '^'"},
      {"0 . 276 = 2^x * 69", "no exponent after '^'"},
      {"0 . 276 = 2^123456789 * 69", "exponent too large"},
      {"0 . 276 = 2^" + std::string(40, '9'), "exponent too large"},
      // The rest written by its digit count stands last, alone.
      {"0 . 276 = 2^2 * C2 * 3", "C2 before the end of the line: it stands for the rest of the term"},
      {"0 . 276 = 2^2 * P2^2", "P2 with an exponent: it stands for the whole rest of the term"},
      {"0 . 276 = 2^2 * PRP", "PRP without its digit count"},
      {"0 . 276 = 2^2 * C0", "C0: no such digit count"},
      {"0 . 276 = 2^2 * Q2", "a factor expected where there is none"},
      {"0 . 276 = 2^2 * c2", "a factor expected where there is none"},
      {"0 . 276 = 2^0 * 276", "exponent 0"},
      {"0 . 276 = 2^2 * * 69", "a factor expected where there is none"},
      {"0 . 276 = 2^2 x 69", "something other than ' * ' between factors"},
      {"0 . 276 = 2^2 * 69 garbage", "something other than ' * ' between factors"},
      {"0 . 276 = -2", "a factor expected where there is none"},
      {"123456789 . 276 = 2", "index too large"},
      {"0 . 1" + std::string(236, '0') + " = 2", "term of more than 236 digits"},
      {"0 . 12 = 1" + std::string(236, '0'), "factor of more than 236 digits"},
  };
  for (const auto& [in, wrong] : cases) {
    TermLine line;
    EXPECT_EQ(text::parse_term_line(in, line), wrong) << in;
  }
}

TEST(LineCheck, FactorsAgainstTheirTerm) {
  struct Case {
    const char* line;
    bool may_be_open;
    const char* wrong;
    text::LineEnd end;
  };
  using text::LineEnd;
  const Case cases[] = {
      {"0 . 276 = 2^2 * 3 * 23", false, "", LineEnd::complete},
      {"0 . 1073741789 = 1073741789", false, "", LineEnd::complete},  // a prime above 2^16
      {"0 . 276 = 2^2 * 3", true, "", LineEnd::open},
      {"0 . 276 =", true, "", LineEnd::open},
      {"0 . 276 = 2^2 * 3", false, "the factors multiply to less than the term (only the last line may be open)",
       LineEnd::complete},
      {"0 . 276 = 2^2 * 5", true, "the factors' product does not divide the term", LineEnd::complete},
      {"0 . 276 = 2^3 * 3 * 23", true, "the factors multiply to more than the term", LineEnd::complete},
      {"0 . 276 = 2^2 * 69", false, "factor 69 is not prime", LineEnd::complete},
      {"0 . 276 = 4 * 69", false, "factor 4 is not prime", LineEnd::complete},
      {"0 . 276 = 1 * 2^2 * 3 * 23", false, "factor 1 is below 2", LineEnd::complete},
      {"0 . 276 = 3 * 2^2 * 23", false, "factor 2 is not above the factor before it", LineEnd::complete},
      {"0 . 276 = 2 * 2 * 3 * 23", false, "factor 2 is not above the factor before it", LineEnd::complete},
      {"0 . 1 =", true, "term below 2", LineEnd::complete},
      // 561 = 3 * 11 * 17 passes a Fermat test to base 2; the probable-prime
      // test is not fooled.
      {"0 . 1122 = 2 * 561", false, "factor 561 is not prime", LineEnd::complete},
      // 6602347 * 13204693 passes primTestP's six bases as every run draws
      // them, and is not taken for a prime.
      {"0 . 174363930428942 = 2 * 87181965214471", false, "factor 87181965214471 is not prime", LineEnd::complete},
  };
  for (const Case& c : cases) {
    text::LineEnd end = text::LineEnd::complete;
    TermLine line = parsed(c.line);
    EXPECT_EQ(text::check_line(line, c.may_be_open, end), c.wrong) << c.line;
    if (*c.wrong == '\0') {
      EXPECT_EQ(end, c.end) << c.line;
    }
  }

  // 2^780 is the first term refused; the largest term below it is taken.
  mpz_class limit = mpz_class(1) << 780;
  text::LineEnd end;
  TermLine line = parsed("0 . " + limit.get_str() + " = 2^780");
  EXPECT_EQ(text::check_line(line, false, end), "term of 2^780 or more");
  line = parsed("0 . " + mpz_class(limit / 2).get_str() + " = 2^779");
  EXPECT_EQ(text::check_line(line, false, end), "");
}

TEST(LineCheck, RestWrittenByItsDigitCount) {
  // Lines of the samples: 276's term 300 leaves the prime
  // 1584690317348136193729 (22 digits) after 2^2 * 3^2 * 29; 2010's term
  // 142 leaves 11863471 * 90872039 (16 digits) after 2^2 * 3 * 7 * 13 * 1282399.
  const std::string t276 = "300 . 1654416691311454186253076 = 2^2 * 3^2 * 29 * ";
  const std::string t2010 = "142 . 1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399 * ";
  struct Case {
    std::string line;
    bool may_be_open;
    std::string wrong;
    text::LineEnd end;
    std::string factors;  // after the check; empty: as written
  };
  using text::LineEnd;
  const Case cases[] = {
      {t276 + "P22", false, "", LineEnd::complete, "2^2 * 3^2 * 29 * 1584690317348136193729"},
      {t276 + "PRP22", true, "", LineEnd::complete, "2^2 * 3^2 * 29 * 1584690317348136193729"},
      {t276 + "P21", true, "P21 is not the rest of the term: it has 22 digits", LineEnd::complete, ""},
      {t276 + "C22", true, "C22 is not the rest of the term: it is a probable prime", LineEnd::complete, ""},
      {t2010 + "C16", true, "", LineEnd::open, "2^2 * 3 * 7 * 13 * 1282399"},
      {t2010 + "C16", false, "C16 is not factored, and only the last line may be open", LineEnd::complete, ""},
      {t2010 + "C123", true, "C123 is not the rest of the term: it has 16 digits", LineEnd::complete, ""},
      {t2010 + "P16", true, "P16 is not the rest of the term: it is composite", LineEnd::complete, ""},
      {"142 . 1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399 * 11863471 * P8", false, "", LineEnd::complete,
       "2^2 * 3 * 7 * 13 * 1282399 * 11863471 * 90872039"},
      // The rest is below a factor written out, or is one of them again.
      {"0 . 276 = 2^2 * 23 * P1", false, "", LineEnd::complete, "2^2 * 3 * 23"},
      {"0 . 276 = 2 * 3 * 23 * P1", false, "", LineEnd::complete, "2^2 * 3 * 23"},
      {"0 . 276 = 2^2 * 3 * 23 * C1", true, "C1 is not the rest of the term: the other factors make the whole term",
       LineEnd::complete, ""},
      {"0 . 276 = 2^2 * 5 * C2", true, "the factors' product does not divide the term", LineEnd::complete, ""},
      {"0 . 276 = 2^3 * 3 * 23 * C1", true, "the factors multiply to more than the term", LineEnd::complete, ""},
      // A rest that passes primTestP's six bases is composite all the same.
      {"0 . 174363930428942 = 2 * C14", true, "", LineEnd::open, "2"},
  };
  for (const Case& c : cases) {
    TermLine line = parsed(c.line);
    const std::string written = text::format_factors(line.factors);
    text::LineEnd end = text::LineEnd::complete;
    EXPECT_EQ(text::check_line(line, c.may_be_open, end), c.wrong) << c.line;
    if (c.wrong.empty()) {
      EXPECT_EQ(end, c.end) << c.line;
      EXPECT_EQ(text::format_factors(line.factors), c.factors.empty() ? written : c.factors) << c.line;
    }
  }
}

TEST(LineCheck, TheRestOfAnOpenLineSettledByThePrimeTable) {
  // 276's term 300 leaves a prime; 2010's term 142 leaves 1282399 *
  // 11863471 * 90872039 after 2^2 * 3 * 7 * 13; 1840913489859789583934646 is
  // 2 * 3 * 251 * 257^2 * 263 * 65537 * 1073741789.
  arith::fill_primetable();
  const std::string t2010 = "142 .   1509690266313206379108252 = ";
  const std::string t1840 = "0 .   1840913489859789583934646 = ";
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"300 .   1654416691311454186253076 = 2^2 * 3^2 * 29",
       "300 .   1654416691311454186253076 = 2^2 * 3^2 * 29 * 1584690317348136193729\n", true},
      {t2010 + "2^2 * 3 * 7 * 13 * 1282399", t2010 + "2^2 * 3 * 7 * 13 * 1282399 * C16\n", false},
      {t2010 + "2^2 * 3 * 7 * 13 * 1282399 * C16", t2010 + "2^2 * 3 * 7 * 13 * 1282399 * C16\n", false},
      {t2010 + "2^2 * 3", t2010 + "2^2 * 3 * 7 * 13 * C22\n", false},
      {t2010, t2010 + "2^2 * 3 * 7 * 13 * C22\n", false},
      {t1840 + "2 * 251 * 257 * 65537 * 1073741789", t1840 + "2 * 3 * 251 * 257^2 * 263 * 65537 * 1073741789\n", true},
      {"7 .   1000003 =", "7 .   1000003 = 1000003\n", true},
  };
  for (const auto& [in, out, complete] : cases) {
    TermLine line = parsed(in);
    EXPECT_EQ(text::settle_rest(line), complete) << in;
    EXPECT_EQ(text::format_term_line(line), out) << in;
  }
}

TEST(LineCheck, NextTermIsTheDivisorSumLessTheTerm) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 . 276 = 2^2 * 3 * 23", "396"},
      {"0 . 59 = 59", "1"},
      {"0 . 220 = 2^2 * 5 * 11", "284"},
      {"0 . 6612929753457172 = 2^2 * 1653232438364293", "4959697315092886"},
  };
  for (const auto& [line, next] : cases) {
    EXPECT_EQ(text::decimal(text::next_term(parsed(line)).get()), next) << line;
  }
}

// The drivers 2^a * v for a up to 12.
const std::set<std::string> kDriversTo2To12 = {"2 * 3",       "2^2 * 7",   "2^3 * 3 * 5",       "2^4 * 31",
                                               "2^5 * 3 * 7", "2^6 * 127", "2^9 * 3 * 11 * 31", "2^12 * 8191"};

TEST(Guide, ClassAndDriverOfAHandTable) {
  struct Case {
    const char* factors;
    const char* guide;
    int cls;
    bool driver;
  };
  const Case cases[] = {
      // The drivers, each with a rest that is not part of the guide.
      {"2 * 3 * 5", "2 * 3", -1, true},
      {"2^2 * 7 * 11", "2^2 * 7", -1, true},
      {"2^3 * 3 * 5", "2^3 * 3 * 5", 0, true},
      {"2^4 * 31 * 37", "2^4 * 31", -1, true},
      {"2^5 * 3 * 7", "2^5 * 3 * 7", 0, true},
      {"2^6 * 127", "2^6 * 127", -1, true},
      {"2^9 * 3 * 11 * 31 * 41", "2^9 * 3 * 11 * 31", 0, true},
      {"2^12 * 8191", "2^12 * 8191", -1, true},
      {"2^16 * 5 * 131071", "2^16 * 131071", -1, true},
      {"2^30 * 2147483647", "2^30 * 2147483647", -1, true},
      {"2^60 * 3 * 2305843009213693951", "2^60 * 2305843009213693951", -1, true},
      // No guide prime: 2 divides no sigma(1).
      {"2 * 5 * 11", "2", 1, false},
      {"2^2 * 3 * 5", "2^2", 2, false},
      {"2^4 * 3 * 5 * 17", "2^4", 4, false},  // 2^5 - 1 = 31
      // A square of a guide prime that 2^(a+1) - 1 holds only once.
      {"2 * 3^2 * 5", "2 * 3^2", 1, false},
      {"2^2 * 5 * 7^2 * 13", "2^2 * 7^2", 2, false},
      // v2(3 + 1) + v2((3 + 1) / 2) for 3^3: class below 1 all the same.
      {"2^3 * 3^3 * 5 * 17", "2^3 * 3^3 * 5", 3 - 3 - 1, false},
      {"2^5 * 3^3 * 7", "2^5 * 3^3 * 7", 5 - 3 - 3, false},
      // v divides 2^(a+1) - 1, but sigma(v) has too few factors 2.
      {"2^3 * 3 * 11", "2^3 * 3", 1, false},
      {"2^3 * 5 * 7", "2^3 * 5", 2, false},
      {"2^5 * 3^2 * 7", "2^5 * 3^2 * 7", 2, false},
      {"2^5 * 7 * 11", "2^5 * 7", 2, false},
      {"2^9 * 3 * 31", "2^9 * 3 * 31", 2, false},
      {"3^2 * 5", "1", 0, false},  // odd: no guide
  };
  for (const Case& c : cases) {
    const text::Guide g = text::guide_of(parsed(std::string("0 . 1 = ") + c.factors).factors);
    EXPECT_EQ(text::format_guide(g), c.guide) << c.factors;
    EXPECT_EQ(g.cls, c.cls) << c.factors;
    EXPECT_EQ(g.driver, c.driver) << c.factors;
  }
}

TEST(Guide, NoDriversButTheKnownOnesUpTo2To12) {
  // Every guide of 2^a for a up to 12: the primes of 2^(a+1) - 1, any of
  // them, each to the power 1, 2 or 3. Only the eight known drivers of
  // those powers of 2 are marked.
  const std::vector<std::vector<const char*>> mersenne_primes = {
      {"3"},  {"7"},  {"3", "5"},          {"31"},       {"3", "7"},  {"127"},
      {"3", "5", "17"}, {"7", "73"}, {"3", "11", "31"}, {"23", "89"}, {"3", "5", "7", "13"}, {"8191"},
  };
  std::set<std::string> marked;
  int guides = 0;
  for (std::size_t k = 0; k < mersenne_primes.size(); ++k) {
    const int a = static_cast<int>(k) + 1;
    const std::vector<const char*>& primes = mersenne_primes[k];
    // Each prime's exponent 0 to 3, as the digits of a number in base 4.
    int choices = 1;
    for (std::size_t i = 0; i < primes.size(); ++i) choices *= 4;
    for (int choice = 0; choice < choices; ++choice) {
      std::string factors = a == 1 ? "2" : "2^" + std::to_string(a);
      for (int i = 0, rest = choice; i < static_cast<int>(primes.size()); ++i, rest /= 4) {
        if (rest % 4 == 0) continue;
        factors.append(" * ").append(primes[i]);
        if (rest % 4 > 1) factors.append("^").append(std::to_string(rest % 4));
      }
      const text::Guide g = text::guide_of(parsed("0 . 1 = " + factors).factors);
      EXPECT_EQ(text::format_guide(g), factors);
      if (g.driver) marked.insert(factors);
      ++guides;
    }
  }
  EXPECT_EQ(guides, 4 + 4 + 16 + 4 + 16 + 4 + 64 + 16 + 64 + 16 + 256 + 4);
  EXPECT_EQ(marked, kDriversTo2To12);
}

TEST(Guide, OnTheSamplesOnlyTheKnownDriversAreMarked) {
  // Every term of the sample sequences. 1248 and 2058 pass through guides
  // such as 2 and 2^3 * 3, of class 1, that are no drivers.
  int marked = 0;
  int low_class_unmarked = 0;
  for (const texttest::Sample& s : texttest::kSamples) {
    for (const std::string& line : texttest::lines_of(texttest::sample(s.file))) {
      const text::Guide g = text::guide_of(parsed(line).factors);
      EXPECT_EQ(g.driver, kDriversTo2To12.count(text::format_guide(g)) == 1) << s.file << ": " << line;
      marked += g.driver ? 1 : 0;
      if (!g.driver && !g.factors.empty() && g.cls <= 1) ++low_class_unmarked;
    }
  }
  EXPECT_GT(marked, 0);
  EXPECT_GT(low_class_unmarked, 0);
}

TEST(Summary, RowsAlignedAndTabSeparated) {
  // 2^2 * 3^2 * 29 * C22, and a term whose largest factor has 25 digits.
  const TermLine open = parsed("300 .   1654416691311454186253076 = 2^2 * 3^2 * 29");
  const TermLine complete = parsed("149 .   30387111812369998150546564 = 2^2 * 7 * 1085253993298928505376663");
  const TermLine prime = parsed("176 .   59 = 59");
  std::vector<text::SummaryRow> rows = {text::summary_row("276", open), text::summary_row("2010", complete),
                                        text::summary_row("138", prime)};
  rows[1].status.kind = text::SequenceStatus::Kind::needs_repair;
  rows[1].status.at = 9;
  EXPECT_EQ(rows[0].factors, "2^2 * 3^2 * 29 * C22");
  EXPECT_EQ(rows[1].factors, "2^2 * 7 * P25");
  EXPECT_EQ(rows[2].factors, "59");
  EXPECT_EQ(text::format_table(rows),
            "   276   300. sz  25 2^2 * 3^2 * 29 * C22  guide 2^2      class  2          open\n"
            "  2010   149. sz  26 2^2 * 7 * P25         guide 2^2 * 7  class -1  driver  needs repair at term 9\n"
            "   138   176. sz   2 59                    guide 1        class  0          open\n");
  EXPECT_EQ(text::format_tsv(rows),
            "start\tindex\tdigits\tfactors\tguide\tclass\tdriver\tstatus\n"
            "276\t300\t25\t2^2 * 3^2 * 29 * C22\t2^2\t2\tno\topen\n"
            "2010\t149\t26\t2^2 * 7 * P25\t2^2 * 7\t-1\tyes\tneeds repair at term 9\n"
            "138\t176\t2\t59\t1\t0\tno\topen\n");
  text::order_by_start(rows);
  EXPECT_EQ(rows[0].start + " " + rows[1].start + " " + rows[2].start, "138 276 2010");
}

TEST(Summary, AMergeSaysMoreThanTheSequencesOwnEndButNotThanItsCycle) {
  using Kind = text::SequenceStatus::Kind;
  text::Number into;
  text::read_decimal("138", into);
  struct Case {
    Kind kind;
    int at;
    const char* merged;  // the status after a merge at term 7
  };
  const Case cases[] = {
      {Kind::open, -1, "merged into 138 at 7"},
      {Kind::ends_at_prime, -1, "merged into 138 at 7"},
      {Kind::enters_cycle, 8, "merged into 138 at 7"},
      {Kind::enters_cycle, 7, "enters cycle of 0 at 7"},
      {Kind::amicable, -1, "amicable with 0"},
      {Kind::perfect, -1, "perfect"},
      {Kind::needs_repair, 3, "needs repair at term 3"},
      {Kind::cut_short, 12, "cut short at term 12"},
  };
  for (const Case& c : cases) {
    text::SequenceStatus own;
    own.kind = c.kind;
    own.at = c.at;
    EXPECT_EQ(text::format_status(text::merged_status(own, into, 7)), c.merged) << text::kind_name(c.kind);
  }
}

TEST(SequenceRecords, RefusedWhereSeqauditCouldNotReadThem) {
  // Lines that each need one record (257 to the square), as many as fit.
  auto with_records = [](std::size_t terms, std::size_t every) {
    text::SequenceText seq;
    for (std::size_t k = 0; k < terms; ++k) {
      seq.lines.push_back(parsed(std::to_string(k) + " . 1 = 2" + (k % every == 0 ? " * 257^2" : "")));
    }
    return seq;
  };
  arith::fill_primetable();
  const std::size_t limit = audit::audit_size_limit(false);
  text::SequenceRecords made;
  EXPECT_EQ(text::sequence_records(with_records(15999, 1), limit, made), "");
  EXPECT_EQ(made.image.size(), 31998u);
  EXPECT_EQ(text::sequence_records(with_records(16000, 1), limit, made),
            "the records take 64000 bytes, and seqaudit reads files below 64000 (more with --no-size-limit)");
  EXPECT_EQ(text::sequence_records(with_records(16000, 1), audit::audit_size_limit(true), made), "");

  // A record 4096 terms after the one before it carries that one's tag.
  EXPECT_EQ(text::sequence_records(with_records(4097, 4096), limit, made), "");
  EXPECT_EQ(text::sequence_records(with_records(4098, 4097), limit, made),
            "terms 1 to 4096 need no record: more than 4096 terms in a row, which the term tags of the records "
            "cannot span");

  // An open last line that the prime table completes is a complete term;
  // one that stays open has no records and is not among the terms, and a
  // text whose term 0 stays open makes no file.
  struct Open {
    std::vector<std::string> lines;
    std::string refused;
    std::size_t terms;
    std::vector<arith::uint> image;
  };
  const Open cases[] = {
      {{"0 . 1840913489859789583934646 = 2 * 251 * 257 * 65537 * 1073741789"},
       "",
       1,
       {0x0001, 0x0101, 0x0001, 0x0107, 0x0002, 0x0001, 0x0001}},
      // The records are made of lines that are verified already; these two
      // need not follow each other.
      {{"0 . 276 = 2^2 * 3 * 23", "1 . 1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399"}, "", 1, {}},
      {{"0 . 1509690266313206379108252 = 2^2 * 3 * 7 * 13 * 1282399"},
       "its term 0 is open (C16), and seqaudit walks term 0 of every file",
       0,
       {}},
  };
  for (const Open& c : cases) {
    text::SequenceText seq;
    for (const std::string& line : c.lines) seq.lines.push_back(parsed(line));
    seq.open = true;
    text::SequenceRecords records;
    EXPECT_EQ(text::sequence_records(seq, limit, records), c.refused) << c.lines[0];
    if (!c.refused.empty()) continue;
    EXPECT_EQ(records.terms, c.terms) << c.lines[0];
    EXPECT_EQ(records.open, c.terms < c.lines.size()) << c.lines[0];
    EXPECT_EQ(records.image, c.image) << c.lines[0];
  }
}

}  // namespace
