// Radix conversion: text against GMP in every base, the illegal-digit
// message as a user sees it, and the outcomes for text beyond the limits.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "arith.h"
#include "support/numbers.h"
#include "support/process.h"

namespace {

using arith::word;
using testsupport::Exact;
using testsupport::from_mpz;
using testsupport::normal;
using testsupport::to_mpz;
using testsupport::words;

// Compared as part of the child's whole output, so the leading blanks and the newline must match
// exactly.
const std::string kIllegal = "   *** Illegal digit set to 0\n";

// GMP writes the letter digits of bases up to 36 in lower case, while number_to_string writes them
// in upper case. The cast to unsigned char keeps toupper defined for every char value.
std::string gmp_text(const mpz_class& v, int base) {
  std::string s = v.get_str(base);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// k copies of s, between a prefix and a suffix.
std::string repeat(const std::string& s, int k, const std::string& before = "",
                   const std::string& after = "") {
  std::string out = before;
  for (int i = 0; i < k; ++i) out += s;
  out += after;
  return out;
}

TEST(Radix, TextMatchesGmpAndReadsBackInEveryBase) {
  testsupport::Random rnd;
  for (int base = 2; base <= 36; ++base) {
    for (int i = 0; i < 60; ++i) {
      // The first two rounds pin the ends of the range: zero, and 2^784 - 1, which fills all 49
      // limbs of 16 bits. Zero stays unsigned even when the next line negates it, so no "-0" is
      // expected.
      mpz_class v = i == 0 ? mpz_class(0) : rnd.any(49);
      if (i == 1) v = (mpz_class(1) << 784) - 1;
      if (rnd.below(2)) v = -v;
      const Exact n = Exact::of(v);
      const std::string before = words(n);

      const char* text = arith::number_to_string(n, base);
      EXPECT_EQ(words(n), before) << "number_to_string changed its operand";
      // The text is set against the right end of res with its terminator at res[255], which leaves
      // room for 255 characters, sign included.
      EXPECT_EQ(text + std::strlen(text), &arith::res[255]) << "text ends at the end of res";
      const std::string expect = gmp_text(v, base);
      // Text that does not fit comes back empty rather than cut short. A number of 784 bits takes
      // up to 262 digits in base 8 but only 248 in base 9, so from base 9 on even a sign still
      // fits.
      if (expect.size() > 255) {
        // Only bases 2 to 8 can need more room than res has.
        ASSERT_LE(base, 8);
        EXPECT_STREQ(text, "") << "base " << base << ", " << expect.size() << " characters";
        continue;
      }
      ASSERT_EQ(std::string(text), expect) << "base " << base;

      // Read back, here and there in lower case.
      std::string in = expect;
      // Changes only letters, so bases above 10 get digits of mixed case, which must read as the
      // same value.
      for (char& c : in)
        if (rnd.below(2)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Exact x(arith::kBigWords);
      arith::string_to_number(in.c_str(), base, x);
      EXPECT_EQ(to_mpz(x), v) << "base " << base << " text " << in;
      EXPECT_TRUE(normal(x)) << words(x);
    }
  }
}

// The sign takes up one of the 255 places just as a digit does: 2^255 - 1 fits in base 2, and its
// negative does not.
TEST(Radix, TextAtTheEdgeOfTheBuffer) {
  const mpz_class two255 = mpz_class(1) << 255;
  struct Case { mpz_class v; int base; bool fits; };
  const Case cases[] = {
      {two255 - 1, 2, true},                    // 255 digits
      {-(two255 >> 1) + 1, 2, true},            // "-" and 254 digits
      {-(two255 - 1), 2, false},                // "-" and 255 digits
      {two255, 2, false},                       // 256 digits
  };
  for (const auto& c : cases) {
    const Exact n = Exact::of(c.v);
    // Copied into a string at once, because the returned pointer leads into the shared buffer res.
    const std::string text = arith::number_to_string(n, c.base);
    EXPECT_EQ(text, c.fits ? gmp_text(c.v, c.base) : "") << c.v.get_str(16);
  }
}

// What a user sees: the messages printed, then the value read.
std::string read_in_child(const std::string& text, int base) {
  // The child's output is captured as one string. Messages are printed while the text is being
  // read, so they stand before the "=", and a result that is not in normal form adds a suffix that
  // fails the comparison.
  auto r = testsupport::run_in_child([&] {
    arith::big x;
    arith::string_to_number(text.c_str(), base, x);
    std::printf("=%s%s", arith::number_to_string(x, 10), testsupport::normal(x) ? "" : " (not normal)");
  });
  EXPECT_EQ(r.status, 0);
  return r.out;
}

// An illegal character counts as the digit 0 and keeps its place: "12a" gives 120 and "1-2" gives
// 102, with one message each. Only a minus in first place is a sign, so "--1" reads as -01. Text
// without digits gives 0 and no message. The last literal is split so that the 1 does not become
// part of the hex escape.
TEST(Radix, IllegalDigitsAndSigns) {
  struct Case { const char* text; int base; int messages; const char* value; };
  const Case cases[] = {
      {"", 10, 0, "0"},    {"-", 10, 0, "0"},     {"-0", 10, 0, "0"},  {"007", 10, 0, "7"},
      {"fF", 16, 0, "255"}, {"Ff", 16, 0, "255"}, {"zZ", 36, 0, "1295"}, {"Z", 10, 1, "0"},
      {"9", 8, 1, "0"},     {"12a", 10, 1, "120"}, {"1-2", 10, 1, "102"}, {"+5", 10, 1, "5"},
      {"-12", 10, 0, "-12"}, {"--1", 10, 1, "-1"}, {"1 2 3", 10, 2, "10203"},
      {"\xE9" "1", 10, 1, "1"},
  };
  // The messages come first and the value once at the end, so a missing or an extra message fails
  // as surely as a wrong value.
  for (const auto& c : cases)
    EXPECT_EQ(read_in_child(c.text, c.base), repeat(kIllegal, c.messages, "", std::string("=") + c.value))
        << "text \"" << c.text << "\" base " << c.base;
}

// Digits beyond the capacity do not stop the reading: what remains is the magnitude modulo 2^784,
// the 49 limbs a big holds, and the sign is applied to that remainder.
TEST(Radix, TextLongerThanABigHoldsIsReadModulo2To784) {
  struct Case { std::string text; int base; };
  const Case cases[] = {
      {repeat("0", 300, "", "7"), 10},          // leading zeros keep the exact value
      {repeat("0", 1000, "-", "123456789"), 10},
      {repeat("1", 784), 2},                      // 2^784 - 1, one digit past 2^783
      {repeat("9", 400), 10},
      {repeat("Z", 300, "-"), 36},
  };
  const mpz_class m = mpz_class(1) << 784;
  for (const auto& c : cases) {
    // The sign is set aside before the reduction and put back after it, so the expected value is
    // -(|v| mod 2^784) and not the non-negative residue of v.
    const bool neg = c.text[0] == '-';
    const mpz_class magnitude = mpz_class(c.text.substr(neg ? 1 : 0), c.base) % m;
    Exact x(arith::kBigWords);
    arith::string_to_number(c.text.c_str(), c.base, x);
    EXPECT_EQ(to_mpz(x), neg ? mpz_class(-magnitude) : magnitude)
        << c.text.size() << " characters in base " << c.base;
    EXPECT_TRUE(normal(x)) << words(x);
  }
}

// Each call goes on from the position the last one left. The first skips "a", reads 12 and stops
// on the "b" at 3; the second skips "b-" and reads 34 without a sign, up to the end at 7. Reaching
// the end with a number still gives eos 0; only the third call, which finds no digit, sets eos to
// 1 and the value to 0.
TEST(Radix, ScanNumberWalksALine) {
  const char* line = "a12b-34";
  Exact v(arith::kBigWords);
  int pos = 0, eos = -1;
  const struct { int value, pos, eos; } steps[] = {{12, 3, 0}, {34, 7, 0}, {0, 7, 1}};
  for (const auto& s : steps) {
    arith::scan_number(line, v, &pos, &eos);
    EXPECT_EQ(to_mpz(v), s.value);
    EXPECT_EQ(pos, s.pos);
    EXPECT_EQ(eos, s.eos);
  }

  pos = 0;
  arith::scan_number("", v, &pos, &eos);
  EXPECT_EQ(to_mpz(v), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(eos, 1);
}

TEST(Radix, ScanNumberReadsARunOfAnyLength) {
  // Longer than any fixed copy of 255 characters: read whole, position behind it.
  const std::string zeros_then_42 = repeat("0", 400, "x", "42;");
  // The largest value of 49 limbs has 237 decimal digits, so with the "=" in front the position
  // ends at 238, the length of the string.
  const mpz_class largest = (mpz_class(1) << 784) - 1;
  const std::string digits_237 = repeat(largest.get_str(), 1, "=");
  Exact v(arith::kBigWords);
  int pos = 0, eos = -1;
  arith::scan_number(zeros_then_42.c_str(), v, &pos, &eos);
  EXPECT_EQ(to_mpz(v), 42);
  // One "x", 400 zeros and the two digits of 42 put the position on the ";" at index 403.
  EXPECT_EQ(pos, 403);
  EXPECT_EQ(eos, 0);

  pos = 0;
  arith::scan_number(digits_237.c_str(), v, &pos, &eos);
  EXPECT_EQ(to_mpz(v), (mpz_class(1) << 784) - 1);
  EXPECT_EQ(pos, static_cast<int>(digits_237.size()));
}

// The first word holds the length in words, itself included, with the sign in its top bit: 0x8002
// is a negative number of one limb. The case -32768 matters because its magnitude 0x8000 has no
// positive counterpart in a signed 16-bit word.
TEST(Radix, IntToNumber) {
  struct Case { word i; std::vector<word> expect; };
  const Case cases[] = {{0, testsupport::make({2, 0})},
                        {32767, testsupport::make({2, 0x7FFF})},
                        {-1, testsupport::make({0x8002, 1})},
                        {-32768, testsupport::make({0x8002, 0x8000})}};
  for (const auto& c : cases) {
    // Two words are all that any result needs here: the length word and one limb.
    Exact n(2);
    arith::int_to_number(c.i, n);
    EXPECT_EQ(words(n), words(c.expect.data())) << c.i;
  }
}

}  // namespace
