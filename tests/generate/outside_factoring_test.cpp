// The factors an outside command prints for a composite rest: taken only
// when each divides, their product is the rest and each is prime.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <string>

#include "generate/outside_factoring.h"
#include "support/numbers.h"

namespace {

using testsupport::from_mpz;
using testsupport::to_mpz;

// Builds a composite rest with a repeated prime, p squared times q times r, and hands
// take_printed_factors one printed text per table row. An empty expected reason means the text is
// accepted: the rest must come down to 1 and the list must multiply back to the original.
// Otherwise the call must refuse with the row's exact wording and leave both rest and list as they
// were.
TEST(PrintedFactors, AreTakenOnlyWhenTheyCheck) {
  const mpz_class p("1000000000000000003"), q("1000000000000000009"), r("1000000007");
  const mpz_class rest = p * p * q * r;
  const std::string ps = p.get_str(), qs = q.get_str(), rs = r.get_str();
  struct Case {
    const char* what;
    std::string printed;
    std::string why;  // empty: taken
  } cases[] = {
      {"a factor a line", ps + "\n" + ps + "\n" + qs + "\n" + rs + "\n", ""},
      {"blanks of every kind, any order, leading zeros", "\t" + rs + "  00" + ps + "\r\n" + qs + " " + ps, ""},
      {"a square given once", ps + " " + qs + " " + rs, "printed factors whose product is not it"},
      {"a prime too often", ps + " " + ps + " " + ps + " " + qs + " " + rs, "printed factors whose product is not it"},
      {"nothing", " \n\t", "printed no factors"},
      {"a sign", "+" + ps + " " + ps + " " + qs + " " + rs, "printed '+" + ps + "', which is no number"},
      {"a comma", ps + ", " + ps + " " + qs + " " + rs, "printed '" + ps + ",', which is no number"},
      {"control characters", "\x1b[31m", "printed '?[31m', which is no number"},
      {"more words than any number has prime factors", [] {
         std::string many;
         // The rest is odd, so 2 does not divide it, yet the expected reason is the one about the
         // product: the length of the list has to decide before divisibility does.
         for (int i = 0; i < 785; ++i) many += "2 ";
         return many;
       }(),
       "printed factors whose product is not it"},
      {"one", "1 " + ps + " " + ps + " " + qs + " " + rs, "printed 1, which is not prime"},
      {"zero", "0", "printed 0, which does not divide it"},
      {"too long for any number", std::string(300, '7'),
       "printed " + std::string(40, '7') + "..., which does not divide it"},
      {"a composite that divides", mpz_class(p * q).get_str() + " " + ps + " " + rs,
       "printed " + mpz_class(p * q).get_str() + ", which is not prime"},
      {"the rest itself", rest.get_str(), "printed " + rest.get_str() + ", which is not prime"},
      {"a prime that does not divide", ps + " " + ps + " " + qs + " 1000000009",
       "printed 1000000009, which does not divide it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh n and an empty list for the row, since an accepted text brings n down to 1 and fills
    // f.
    arith::big n;
    from_mpz(rest, n);
    text::FactorList f;
    f.count = 0;
    const generate::TermOutcome outcome = generate::take_printed_factors(c.printed, n, f);
    if (c.why.empty()) {
      ASSERT_EQ(outcome.end, generate::TermEnd::complete);
      EXPECT_EQ(to_mpz(n), 1);
      mpz_class product = 1;
      for (int i = 0; i < f.count; ++i) {
        mpz_class power;
        mpz_pow_ui(power.get_mpz_t(), to_mpz(f.p[i]).get_mpz_t(), static_cast<unsigned long>(f.alfa[i]));
        product *= power;
        EXPECT_NE(mpz_probab_prime_p(to_mpz(f.p[i]).get_mpz_t(), 30), 0);
      }
      // Four printed words become three entries: p is printed twice and stored once with exponent
      // 2, q and r with exponent 1.
      EXPECT_EQ(f.count, 3) << "each prime once, with its exponent";
      EXPECT_EQ(product, rest);
    } else {
      EXPECT_EQ(outcome.end, generate::TermEnd::refused);
      EXPECT_EQ(outcome.why, c.why);
      // In the row ending in 1000000009 the first three words do divide the rest, so the refusal
      // of the fourth must not leave n partly divided.
      EXPECT_EQ(to_mpz(n), rest) << "the rest as it was";
      EXPECT_EQ(f.count, 0) << "nothing appended";
    }
  }
}

}  // namespace
