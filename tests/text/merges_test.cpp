// Which sequences of a table run into which: the rule on made-up tables of
// terms (the search looks at the values only, not at how they follow one
// another), and terms that are alike in all but their high limbs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/merges.h"

namespace {

using text::MergeSearch;

std::vector<text::TermLine> lines_of(const std::vector<std::string>& terms) {
  std::vector<text::TermLine> lines;
  for (const std::string& t : terms) {
    text::TermLine line;
    line.index = static_cast<int>(lines.size());
    EXPECT_TRUE(text::read_decimal(t, line.term)) << t;
    lines.push_back(line);
  }
  return lines;
}

void add(MergeSearch& search, const std::string& start, const std::vector<std::string>& terms) {
  text::Number s;
  ASSERT_TRUE(text::read_decimal(start, s));
  search.add(s.get(), lines_of(terms));
}

// "into:at" of each sequence, or "" for one that runs into none.
std::vector<std::string> shown(const MergeSearch& search) {
  std::vector<std::string> out;
  for (const std::optional<text::Merge>& m : search.merges())
    out.push_back(m ? std::to_string(m->into) + ":" + std::to_string(m->at) : "");
  return out;
}

TEST(MergeSearch, TheLargerStartRunsIntoTheSmallestItMeets) {
  struct Sequence {
    const char* start;
    std::vector<std::string> terms;
  };
  struct Case {
    const char* what;
    std::vector<Sequence> table;
    std::vector<std::string> expected;  // sequence of the table : own index
  };
  const Case cases[] = {
      {"a term of the other", {{"30", {"30", "42", "54", "66"}}, {"42", {"42", "54", "66"}}}, {"", "0:0"}},
      {"the order of the table does not matter",
       {{"95", {"95", "25", "6"}}, {"25", {"25", "6"}}},
       {"1:1", ""}},
      // 95 meets 25 at its term 1 and 6 at its term 2: it is named after 6.
      {"several met: the smallest start",
       {{"95", {"95", "25", "6"}}, {"25", {"25", "6"}}, {"6", {"6", "6"}}},
       {"2:2", "2:1", ""}},
      // 40's last term is past 10's last term: it meets 20 only, which meets
      // 10. Each is named after the smallest start it meets itself.
      {"a chain",
       {{"10", {"10", "8", "7"}}, {"20", {"20", "22", "14", "10", "8"}}, {"40", {"40", "50", "22", "14"}}},
       {"", "0:3", "1:2"}},
      {"a cycle: the other's terms again",
       {{"220", {"220", "284", "220"}}, {"284", {"284", "220", "284"}}},
       {"", "0:0"}},
      {"no term shared",
       {{"12", {"12", "16", "15", "9", "4", "3"}}, {"14", {"14", "10", "8", "7"}}},
       {"", ""}},
      // The same sequence twice (two files of one start): neither is merged.
      {"the same start", {{"42", {"42", "54"}}, {"42", {"42", "54", "66"}}, {"66", {"66", "78"}}},
       {"", "", "1:0"}},
      {"a start that is a later term of the other",
       {{"6000", {"6000", "7", "1"}}, {"7", {"7", "1"}}},
       {"1:1", ""}},
  };
  for (const Case& c : cases) {
    MergeSearch search;
    for (const Sequence& s : c.table) add(search, s.start, s.terms);
    EXPECT_EQ(shown(search), c.expected) << c.what;
  }
}

TEST(MergeSearch, TermsAreComparedWhole) {
  // 2^16 + 5 and 2^272 + 5 agree with 5 in the low limb; 2^272 + 5 and
  // 2^272 + 2^256 + 5 differ in one high limb only.
  const std::string high = "7588550360256754183279148073529370729071901715047420004889892225542594864082845701";
  const std::string higher = "7588666152345991499474571644514379416979754985032085645453931683126602777212485637";
  MergeSearch search;
  add(search, "10", {"10", "5"});
  add(search, "20", {"20", "65541"});
  add(search, "30", {"30", high});
  add(search, "40", {"40", higher});
  add(search, "50", {"50", higher});
  add(search, "60", {"60", "65541", high});
  EXPECT_EQ(shown(search), (std::vector<std::string>{"", "", "", "", "3:1", "1:1"}));
}

TEST(MergeSearch, ThousandsOfTerms) {
  // The table grows many times on the way; the shared term is found among
  // 9000 others.
  std::vector<std::string> first = {"1000"};
  std::vector<std::string> second = {"3000"};
  std::vector<std::string> third = {"2000"};
  for (int i = 0; i < 3000; ++i) {
    first.push_back(std::to_string(1000000 + 3 * i));
    second.push_back(std::to_string(1000001 + 3 * i));
    third.push_back(std::to_string(1000002 + 3 * i));
  }
  second.push_back("1003000");  // term 1001 of the first
  // term 1001 of the second, whose start is larger
  third.push_back("1003001");
  MergeSearch search;
  add(search, "1000", first);
  add(search, "3000", second);
  add(search, "2000", third);
  EXPECT_EQ(shown(search), (std::vector<std::string>{"", "0:3001", ""}));
}

}  // namespace
