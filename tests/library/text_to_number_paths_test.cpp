// Text read a machine word of digits at a time, against GMP, in every base
// and for groups of every length.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arith.h"
#include "support/small_primes.h"
#include "support/numbers.h"

namespace {

using arith::big;
using arith::word;
using testsupport::Exact;
using testsupport::normal;
using testsupport::Random;
using testsupport::to_mpz;
using testsupport::words;

using testsupport::kBigEnd;
using testsupport::small_primes;

TEST(TextToNumber, GroupsOfEveryLengthInEveryBase) {
  Random rnd;
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int base = 2; base <= 36; ++base) {
    // Every length through a few whole words of digits and past a `big`,
    // so that the short first group takes every length.
    for (int length = 0; length <= 260; length += (length < 60 || base == 10 ? 1 : 7)) {
      std::string text;
      for (int i = 0; i < length; ++i) text += digits[rnd.below(static_cast<unsigned>(base))];
      if (length > 0 && rnd.below(3) == 0) text[0] = digits[base - 1];
      mpz_class want = 0;
      if (!text.empty()) mpz_set_str(want.get_mpz_t(), text.c_str(), base);
      want %= kBigEnd;
      Exact x(arith::kBigWords);
      arith::string_to_number(text.c_str(), base, x);
      EXPECT_EQ(to_mpz(x), want) << "base " << base << ": " << text;
      EXPECT_TRUE(normal(x)) << "base " << base << ": " << text;
    }
  }
  // All digits the largest of the base, at the lengths around a word's.
  for (int length = 17; length <= 40; ++length) {
    const std::string nines(static_cast<std::size_t>(length), '9');
    Exact x(arith::kBigWords);
    arith::string_to_number(nines.c_str(), 10, x);
    EXPECT_EQ(to_mpz(x), mpz_class(nines));
  }
}

}  // namespace
