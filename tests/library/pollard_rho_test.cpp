// Pollard rho: what it finds, in which order, after how many iterations (as
// its progress line shows them), how it backtracks and gives up, and the
// ESC key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "arith.h"
#include "support/sources.h"
#include "host/keyboard.h"
#include "support/numbers.h"

namespace {

using testsupport::capture_stdout;
using testsupport::Factorisation;
using testsupport::kNoKey;
using testsupport::ScriptedKeys;
using testsupport::show;
using testsupport::to_mpz;

// One progress line: the header's logarithm text and the iteration count.
struct Progress {
  std::string log;
  long tt;
};

const std::string kBlanked = std::string(35, ' ') + "\r";

// Splits the output into progress lines. Every line ends with a carriage
// return, and the output ends with the blanking line.
std::vector<Progress> progress_lines(const std::string& out) {
  EXPECT_GE(out.size(), kBlanked.size());
  EXPECT_EQ(out.substr(out.size() - kBlanked.size()), kBlanked) << "the line is blanked at the end";
  std::vector<Progress> lines;
  std::istringstream in(out.substr(0, out.size() - kBlanked.size()));
  std::string line;
  while (std::getline(in, line, '\r')) {
    // "PollardRho: %6.2f  " " %ld "
    EXPECT_EQ(line.substr(0, 12), "PollardRho: ") << line;
    EXPECT_EQ(line.back(), ' ') << line;
    std::istringstream fields(line.substr(12));
    Progress p;
    fields >> p.log >> p.tt;
    lines.push_back(p);
  }
  return lines;
}

// Backtracks seen in the progress: a batch that was undone is followed by a
// count no higher than its own (the replay is shorter than the batch).
int backtracks_before_last(const std::vector<Progress>& lines) {
  int n = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) n += lines[i].tt <= lines[i - 1].tt;
  return n;
}

struct RhoRun {
  Factorisation entries;  // appended by this call
  mpz_class nn;           // nn on return
  mpz_class unfactored;
  std::string out;
  std::vector<Progress> lines;
};

// Runs pollardRho on n with a list that already holds `before` entries,
// which must stay as they are.
RhoRun rho(const mpz_class& n, std::vector<int> keys = {}, int before = 0) {
  ScriptedKeys script(std::move(keys));
  static arith::big p[40];
  static int alfa[40];
  for (int i = 0; i < before; ++i) {
    testsupport::from_mpz(1000 + i, p[i]);
    alfa[i] = 7;
  }
  int q = before;
  arith::big nn;
  arith::big unfactored;
  testsupport::from_mpz(n, nn);
  RhoRun r;
  r.out = capture_stdout([&] { arith::pollardRho(nn, p, alfa, &q, unfactored); });
  for (int i = 0; i < before; ++i) {
    EXPECT_EQ(to_mpz(p[i]), 1000 + i);
    EXPECT_EQ(alfa[i], 7);
  }
  r.entries = testsupport::entries_of(p, alfa, before, q);
  r.nn = to_mpz(nn);
  r.unfactored = to_mpz(unfactored);
  EXPECT_TRUE(testsupport::normal(nn) && testsupport::normal(unfactored));
  r.lines = progress_lines(r.out);
  return r;
}

TEST(PollardRho, FermatNumberSplitsInTheFirstBatch) {
  RhoRun r = rho(4294967297, {}, 2);
  EXPECT_EQ(r.entries, (Factorisation{{641, 1}, {6700417, 1}})) << show(r.entries);
  EXPECT_EQ(r.nn, 1);
  EXPECT_EQ(r.unfactored, 1);
  EXPECT_EQ(r.out, "PollardRho:   9.63   100 \r" + kBlanked);
}

TEST(PollardRho, SmallCompositesFoundAfterBacktracks) {
  struct Case {
    long n;
    Factorisation entries;
    long last_tt;
    int backtracks;
  } cases[] = {
      // g = 8051 in the first batch; replayed in batches of 10.
      {8051, {{97, 1}, {83, 1}}, 10, 1},
      // Batch lengths 100, 10, 1.
      {10403, {{101, 1}, {103, 1}}, 23, 2},
      {1113121, {{107, 1}, {101, 1}, {103, 1}}, 23, 2},
  };
  for (const Case& c : cases) {
    RhoRun r = rho(c.n);
    EXPECT_EQ(r.entries, c.entries) << c.n << ":" << show(r.entries);
    EXPECT_EQ(r.nn, 1);
    EXPECT_EQ(r.unfactored, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.front().tt, 100) << c.n;
    EXPECT_EQ(r.lines.back().tt, c.last_tt) << c.n;
    EXPECT_EQ(backtracks_before_last(r.lines), c.backtracks) << c.n;
  }
}

TEST(PollardRho, HeaderFollowsTheCofactor) {
  // 107 is found at tt = 10, after one backtrack; the header then shows the
  // logarithm of 10403.
  RhoRun r = rho(1113121);
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[0].log, "6.05");
  EXPECT_EQ(r.lines[1].tt, 10);
  EXPECT_EQ(r.lines[1].log, "6.05");
  for (std::size_t i = 2; i < r.lines.size(); ++i) EXPECT_EQ(r.lines[i].log, "4.02") << i;
  EXPECT_EQ(arith::header, std::string("PollardRho:   4.02  "));
}

TEST(PollardRho, FixedPointIsAbandonedAfterTheHundredAndFirstBacktrack) {
  // 5 = 5^2 + 1 mod 21: every batch's divisor is 21.
  RhoRun r = rho(21, {}, 1);
  EXPECT_TRUE(r.entries.empty()) << show(r.entries);
  EXPECT_EQ(r.nn, 21);
  EXPECT_EQ(r.unfactored, 21);
  ASSERT_EQ(r.lines.size(), 101u);
  EXPECT_EQ(r.lines[0].tt, 100);
  EXPECT_EQ(r.lines[1].tt, 10);
  for (std::size_t i = 2; i < r.lines.size(); ++i) EXPECT_EQ(r.lines[i].tt, 1) << i;
}

TEST(PollardRho, PrimeSquareIsGivenUp) {
  RhoRun r = rho(mpz_class(65537) * 65537);
  EXPECT_TRUE(r.entries.empty()) << show(r.entries);
  EXPECT_EQ(r.nn, mpz_class(4295098369));
  EXPECT_EQ(r.unfactored, mpz_class(4295098369));
  // The last line is the 101st undone batch, of one iteration.
  EXPECT_EQ(backtracks_before_last(r.lines) + 1, 101);
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[r.lines.size() - 1].tt, r.lines[r.lines.size() - 2].tt);
}

TEST(PollardRho, SmallPrimeIsRecordedOnceItsCycleCloses) {
  RhoRun r = rho(65537);
  EXPECT_EQ(r.entries, (Factorisation{{65537, 1}})) << show(r.entries);
  EXPECT_EQ(r.nn, 1);
  EXPECT_EQ(r.unfactored, 1);
}

TEST(PollardRho, EscapeEndsTheAttemptAfterItsBatchIsHandled) {
  const int esc = host::kEscapeKey;
  // ESC read after the batch that finds 107: 107 is recorded, the rest is
  // left.
  RhoRun r = rho(1113121, {kNoKey, esc});
  EXPECT_EQ(r.entries, (Factorisation{{107, 1}})) << show(r.entries);
  EXPECT_EQ(r.nn, 10403);
  EXPECT_EQ(r.unfactored, 10403);
  EXPECT_EQ(r.lines.size(), 2u);

  // ESC with the batch that completes the factorisation: nothing is left.
  r = rho(4294967297, {esc});
  EXPECT_EQ(r.entries, (Factorisation{{641, 1}, {6700417, 1}})) << show(r.entries);
  EXPECT_EQ(r.unfactored, 1);

  // Other keys are consumed one per batch and ignored.
  r = rho(21, {'a', kNoKey, 'b', esc, esc});
  EXPECT_EQ(r.unfactored, 21);
  EXPECT_EQ(r.lines.size(), 4u);
}

TEST(PollardRho, BatchesGrowToAThousandIterationsAfterTenThousand) {
  // Two primes above 2^32: tens of thousands of iterations.
  mpz_class a, b;
  const mpz_class from = mpz_class(1) << 32;
  mpz_nextprime(a.get_mpz_t(), from.get_mpz_t());
  mpz_nextprime(b.get_mpz_t(), a.get_mpz_t());
  RhoRun r = rho(a * b);
  EXPECT_EQ(r.unfactored, 1);
  ASSERT_GT(r.lines.size(), 2u);
  ASSERT_GT(r.lines.back().tt, 20000) << "too few iterations to show the change";
  for (std::size_t i = 1; i < r.lines.size(); ++i) {
    if (r.lines[i].tt <= r.lines[i - 1].tt) break;  // a backtrack: lengths shrink
    EXPECT_EQ(r.lines[i].tt - r.lines[i - 1].tt, r.lines[i - 1].tt < 10000 ? 100 : 1000)
        << "after " << r.lines[i - 1].tt;
  }
}

TEST(PollardRho, SplitsProductsOfTwoOrThreeMediumPrimes) {
  testsupport::Random rng;
  for (int round = 0; round < 16; ++round) {
    const int count = 2 + round % 2;
    mpz_class n = 1;
    std::vector<mpz_class> primes;
    while (static_cast<int>(primes.size()) < count) {
      mpz_class prime = testsupport::random_prime(rng, 17 + static_cast<int>(rng.below(24)));
      if (std::find(primes.begin(), primes.end(), prime) != primes.end()) continue;
      primes.push_back(prime);
      n *= prime;
    }
    RhoRun r = rho(n);
    EXPECT_EQ(r.unfactored, 1) << n.get_str();
    EXPECT_EQ(r.nn, 1);
    mpz_class product = 1;
    for (const auto& [f, a] : r.entries) {
      EXPECT_EQ(a, 1) << n.get_str();
      EXPECT_TRUE(std::find(primes.begin(), primes.end(), f) != primes.end())
          << f.get_str() << " is no prime factor of " << n.get_str();
      product *= f;
    }
    EXPECT_EQ(product, n) << show(r.entries);
  }
}

}  // namespace
