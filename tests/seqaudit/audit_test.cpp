// The walk of one sequence file, end to end: the program is run in a
// working directory holding the file, and what it prints, logs and writes
// back is compared with what the sequence's own factorisation (from GMP)
// says it must be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/process.h"
#include "support/pseudoprimes.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::extended;
using audittest::file_bytes;
using audittest::header;
using audittest::ordinary;
using audittest::Records;
using audittest::Words;
using audittest::word_bytes;
using audittest::Workdir;
using testsupport::RunResult;

mpz_class next_prime(const mpz_class& from) {
  mpz_class p;
  mpz_nextprime(p.get_mpz_t(), from.get_mpz_t());
  return p;
}

// The sequence of 276, terms 0 to 59: its records stand at terms 36 (3301),
// 39, 47 (263), 48, 51, 52, 53, 54, 55, 58 (97379) and 59, the last one.
const mpz_class kStart = 276;
constexpr int kTerms = 60;

const Records& clean_276() {
  static const Records records = audittest::stored_records(kStart, kTerms);
  return records;
}

struct WalkCase {
  const char* what;
  std::function<void(Records&)> damage;
  // The expected file from the clean one; none: the damaged file stays as
  // it was, byte for byte.
  std::function<void(Records&)> expected;
  std::string out;
  std::string log;
  std::string file_name = "276.alq";
};

void as_is(Records&) {}

TEST(Walk, FactorsOfThe276Sequence) {
  // The preconditions that the cases below are built on, from GMP.
  const std::vector<mpz_class> terms = audittest::aliquot_terms(kStart, kTerms);
  ASSERT_EQ(terms.size(), static_cast<std::size_t>(kTerms));
  ASSERT_EQ(terms[36], mpz_class(4) * 7 * 3301 * 15913);
  ASSERT_EQ(terms[47], mpz_class(4) * 7 * 263 * 3677101);
  ASSERT_EQ(terms[51] % 9, 0);
  ASSERT_NE(terms[36] % 65521, 0);
  ASSERT_NE(terms[55] % 65521, 0);
  ASSERT_NE(terms[37] % 3301, 0);
  ASSERT_EQ(terms[54], mpz_class(4) * 25 * 49 * 19 * 263 * 14771);
  ASSERT_EQ(terms[58], mpz_class(4) * 7 * 97379 * 511787);
  ASSERT_EQ(terms[59], mpz_class(4) * 7 * 42727 * 1166441);
  const Records& clean = clean_276();
  ASSERT_EQ(clean.at(36), std::vector<Words>{ordinary(36, 3301)});
  ASSERT_EQ(clean.at(47), std::vector<Words>{ordinary(47, 263)});
  ASSERT_EQ(clean.at(58), std::vector<Words>{ordinary(58, 97379)});
  ASSERT_EQ(clean.rbegin()->first, 59);

  const WalkCase cases[] = {
      {"clean file", as_is, nullptr, "276:59\n", ""},
      {"doubly represented 3",
       [](Records& r) { r[51].insert(r[51].begin(), ordinary(51, 3)); },
       as_is,
       "276:51 Doubly represented factor removed\n276:59\n",
       "276:51 Doubly represented factor (3) removed\n"},
      {"same prime twice",
       [](Records& r) { r[47].push_back(ordinary(47, 263)); },
       as_is,
       "276:47 Doubly represented factor removed\n276:59\n",
       "276:47 Doubly represented factor (263) removed\n"},
      // A stored composite that divides what is left of its term is taken
      // out before it can stand for a prime; one that divides only the term
      // is doubly represented like any factor divided out already.
      {"composite before one of its factors: removed, the factor accepted",
       [](Records& r) { r[59] = {ordinary(59, mpz_class(42727) * 1166441), ordinary(59, 42727)}; },
       as_is,
       "276:59 Composite factor removed (49838524607)\n276:59\n",
       "276:59 Composite factor removed (49838524607)\n"},
      {"composite after one of its factors: doubly represented",
       [](Records& r) { r[59] = {ordinary(59, 42727), ordinary(59, mpz_class(42727) * 1166441)}; },
       as_is,
       "276:59 Doubly represented factor removed\n276:59\n",
       "276:59 Doubly represented factor (49838524607) removed\n"},
      {"composite of two primes above 2^16: removed, then missing, nothing written",
       [](Records& r) { r[58] = {ordinary(58, mpz_class(97379) * 511787)}; },
       nullptr,
       "276:58 Composite factor removed (49837306273)\n276:58 Missing factor > 2^16 (file left as it was)\n"
       "276:58\n",
       "276:58 Composite factor removed (49837306273)\n276:58 Missing factor > 2^16\n"},
      {"factor that does not divide, records after it still read",
       [](Records& r) { r[36].insert(r[36].begin(), ordinary(36, 65521)); },
       as_is,
       "276:36 Factor which doesn't divide removed\n276:59\n",
       "276:36 Factor which doesn't divide removed\n"},
      {"record of the next term's factor in the wrong term",
       [](Records& r) { r[47].push_back(ordinary(47, 433)); },
       as_is,
       "276:47 Factor which doesn't divide removed\n276:59\n",
       "276:47 Factor which doesn't divide removed\n"},
      {"missing factors inserted in ascending order",
       [](Records& r) { r[36].clear(); },
       [](Records& r) { r[36] = {ordinary(36, 3301), ordinary(36, 15913)}; },
       "276:36 Factor inserted: 3301\n276:36 Factor inserted: 15913\n276:59\n",
       "276:36 Factor inserted: 3301\n276:36 Factor inserted: 15913\n"},
      {"largest prime stored as well",
       [](Records& r) { r[36].push_back(ordinary(36, 15913)); },
       nullptr,
       "276:59\n",
       ""},
      {"missing factor above 2^16 after earlier repairs: nothing written",
       [](Records& r) {
         r[36].clear();
         r[58].clear();
       },
       nullptr,
       "276:36 Factor inserted: 3301\n276:36 Factor inserted: 15913\n"
       "276:58 Missing factor > 2^16 (file left as it was)\n276:58\n",
       "276:36 Factor inserted: 3301\n276:36 Factor inserted: 15913\n276:58 Missing factor > 2^16\n"},
      {"zero top limbs: read as the value, kept word for word",
       [](Records& r) { r[36] = {ordinary(36, 3301, 3)}; },
       nullptr,
       "276:59\n",
       ""},
      {"short prime in the extended form: kept",
       [](Records& r) { r[36] = {extended(36, 3301)}; },
       nullptr,
       "276:59\n",
       ""},
      {"malformed: value 1",
       [](Records& r) { r[36].insert(r[36].begin(), ordinary(36, 1)); },
       as_is,
       "276:36 Malformed record removed\n276:59\n",
       "276:36 Malformed record removed\n"},
      {"malformed: value 0 in two limbs",
       [](Records& r) { r[36].insert(r[36].begin(), ordinary(36, 0, 1)); },
       as_is,
       "276:36 Malformed record removed\n276:59\n",
       "276:36 Malformed record removed\n"},
      {"malformed: extended count 0",
       [](Records& r) { r[36].insert(r[36].begin(), Words{header(36, 0), 0}); },
       as_is,
       "276:36 Malformed record removed\n276:59\n",
       "276:36 Malformed record removed\n"},
      {"malformed: runs past the end",
       [](Records& r) { r[59].push_back(Words{header(59, 5), 7, 7}); },
       as_is,
       "276:59 Malformed record removed\n276:59\n",
       "276:59 Malformed record removed\n"},
      {"malformed: extended count missing at the end",
       [](Records& r) { r[59].push_back(Words{header(59, 0)}); },
       as_is,
       "276:59 Malformed record removed\n276:59\n",
       "276:59 Malformed record removed\n"},
      // Records out of term order are read only when the walk reaches their
      // own index again; nothing removes them for standing where they do,
      // and where the walk then ends at a missing factor the file stays.
      {"swapped pair of terms: the first is missing, nothing written",
       [](Records& r) { std::swap(r[58], r[59]); },
       nullptr,
       "276:58 Missing factor > 2^16 (file left as it was)\n276:58\n",
       "276:58 Missing factor > 2^16\n"},
      {"wrong index before a removal: read for its own index, the missing one found",
       [](Records& r) {
         r[36] = {ordinary(37, 3301)};
         r[47].push_back(ordinary(47, 263));
       },
       [](Records& r) { r[36] = {ordinary(36, 3301), ordinary(36, 15913)}; },
       "276:36 Factor inserted: 3301\n276:36 Factor inserted: 15913\n"
       "276:37 Factor which doesn't divide removed\n276:47 Doubly represented factor removed\n276:59\n",
       "276:36 Factor inserted: 3301\n276:36 Factor inserted: 15913\n"
       "276:37 Factor which doesn't divide removed\n276:47 Doubly represented factor (263) removed\n"},
      {"wrong index after a removal: kept, the walk ends at a missing factor",
       [](Records& r) { r[54] = {ordinary(54, 263), ordinary(54, 263), ordinary(53, 14771)}; },
       nullptr,
       "276:54 Doubly represented factor removed\n276:55 Factor inserted: 2099\n"
       "276:58 Missing factor > 2^16 (file left as it was)\n276:58\n",
       "276:54 Doubly represented factor (263) removed\n276:55 Factor inserted: 2099\n"
       "276:58 Missing factor > 2^16\n"},
      {"record of an earlier term after one that does not divide: kept",
       [](Records& r) { r[55].insert(r[55].begin(), {ordinary(55, 65521), ordinary(20, 263)}); },
       nullptr,
       "276:55 Factor which doesn't divide removed\n276:55 Factor inserted: 2099\n"
       "276:58 Missing factor > 2^16 (file left as it was)\n276:58\n",
       "276:55 Factor which doesn't divide removed\n276:55 Factor inserted: 2099\n"
       "276:58 Missing factor > 2^16\n"},
      {"every kind in one file",
       [](Records& r) {
         r[36].clear();
         r[47].push_back(ordinary(47, 7));
         r[51].insert(r[51].begin(), ordinary(51, 65521));
         r[59].push_back(Words{header(59, 3)});
       },
       [](Records& r) { r[36] = {ordinary(36, 3301), ordinary(36, 15913)}; },
       "276:36 Factor inserted: 3301\n276:36 Factor inserted: 15913\n"
       "276:47 Doubly represented factor removed\n276:51 Factor which doesn't divide removed\n"
       "276:59 Malformed record removed\n276:59\n",
       "276:36 Factor inserted: 3301\n276:36 Factor inserted: 15913\n"
       "276:47 Doubly represented factor (7) removed\n276:51 Factor which doesn't divide removed\n"
       "276:59 Malformed record removed\n"},
      {"leading zero: number on the console, name in the log",
       [](Records& r) { r[47].push_back(ordinary(47, 263)); },
       as_is,
       "276:47 Doubly represented factor removed\n276:59\n",
       "0276:47 Doubly represented factor (263) removed\n",
       "0276.ALQ"},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    Records damaged = clean_276();
    c.damage(damaged);
    Workdir dir;
    dir.put(c.file_name, file_bytes(damaged));
    RunResult r = dir.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(dir.get("deb.txt"), c.file_name + "\n");
    EXPECT_EQ(dir.has("checklog.txt") ? dir.get("checklog.txt") : "", c.log);
    Records expected = clean_276();
    if (c.expected) c.expected(expected);
    EXPECT_EQ(dir.get(c.file_name), file_bytes(c.expected ? expected : damaged));
  }
}

struct FileCase {
  const char* what;
  mpz_class start;
  Words input;
  Words expected;
  std::string out;
  std::string log;
};

// Files that stop after term 0 or 1, with start numbers built from known
// primes.
TEST(Walk, ConstructedStartNumbers) {
  const mpz_class q = 1000003;                                       // above 2^16
  const mpz_class p = next_prime(mpz_class(1) << 250);               // 16 limbs
  const mpz_class p2 = next_prime(p);
  const mpz_class huge = (mpz_class(1) << 800) + 1;                  // 51 limbs
  const std::string s2p = mpz_class(2 * p).get_str();
  ASSERT_NE(mpz_probab_prime_p(q.get_mpz_t(), 30), 0);

  // Term 0 below 2^780, term 1 above: the walk stops at term 1.
  const mpz_class below = (mpz_class(1) << 765) * 3 * 5 * 7 * 11 * 13;
  const mpz_class two780 = mpz_class(1) << 780;
  ASSERT_LT(below, two780);
  ASSERT_GE(audittest::sigma_minus_n(below), two780);
  const std::string b = below.get_str(), t = two780.get_str();

  // The product of the first 100 primes, 2 to 541: a factor list of 100
  // entries, with records for the 45 primes from 257 to 523.
  mpz_class primorial = 1;
  Words primorial_records;
  for (mpz_class q = 2; q <= 541; mpz_nextprime(q.get_mpz_t(), q.get_mpz_t())) {
    primorial *= q;
    if (q < 257 || q == 541) continue;
    Words r = ordinary(0, q);
    primorial_records.insert(primorial_records.end(), r.begin(), r.end());
  }
  ASSERT_LT(primorial, two780);
  const std::string pr = primorial.get_str();

  auto cat = [](std::initializer_list<Words> parts) {
    Words all;
    for (const Words& w : parts) all.insert(all.end(), w.begin(), w.end());
    return all;
  };
  const FileCase cases[] = {
      {"empty file, prime start", 7, {}, {}, "7:0\n", ""},
      {"empty file, two missing factors", 265367, {}, {0x0001, 0x0107, 0x0001, 0x03F1},
       "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\n",
       "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n"},
      {"inserted after the stored factor", 263 * 1009 * q, ordinary(0, q),
       cat({ordinary(0, q), ordinary(0, 263), ordinary(0, 1009)}),
       mpz_class(263 * 1009 * q).get_str() + ":0 Factor inserted: 263\n" + mpz_class(263 * 1009 * q).get_str() +
           ":0 Factor inserted: 1009\n" + mpz_class(263 * 1009 * q).get_str() + ":0\n",
       mpz_class(263 * 1009 * q).get_str() + ":0 Factor inserted: 263\n" + mpz_class(263 * 1009 * q).get_str() +
           ":0 Factor inserted: 1009\n"},
      // 197633 = 257 * 769 passes the Fermat test to base 101. Stored, it is
      // found composite and removed; left over, the walk's own Fermat test
      // takes it for the last factor, as it always has.
      {"stored Fermat pseudoprime: removed as composite", 2 * 197633, ordinary(0, 197633), {},
       "395266:0 Composite factor removed (197633)\n395266:0\n", "395266:0 Composite factor removed (197633)\n"},
      {"extended record kept", 2 * p, extended(0, p), extended(0, p), s2p + ":0\n", ""},
      {"extended record with zero top limbs kept", 2 * p, extended(0, p, 40), extended(0, p, 40), s2p + ":0\n",
       ""},
      {"extended record doubly represented", 2 * p, cat({extended(0, p), extended(0, p)}), extended(0, p),
       s2p + ":0 Doubly represented factor removed\n" + s2p + ":0\n",
       s2p + ":0 Doubly represented factor (" + p.get_str() + ") removed\n"},
      {"extended record that does not divide", 2 * p, cat({extended(0, p2), extended(0, p)}), extended(0, p),
       s2p + ":0 Factor which doesn't divide removed\n" + s2p + ":0\n",
       s2p + ":0 Factor which doesn't divide removed\n"},
      {"extended record larger than any term", 2 * p, cat({extended(0, huge), extended(0, p)}), extended(0, p),
       s2p + ":0 Factor which doesn't divide removed\n" + s2p + ":0\n",
       s2p + ":0 Factor which doesn't divide removed\n"},
      {"a hundred distinct prime factors", primorial, primorial_records, primorial_records, pr + ":0\n", ""},
      // 123, 45, 33, 15, 9, 4, 3, 1. A malformed record of term 1 is removed,
      // and the one behind it, tagged 0, is never reached again: it stays.
      {"record tagged for an earlier term behind a removal", 123, {0x0010, 0x0000, 0x0000}, {0x0000},
       "123:1 Malformed record removed\n123:6\n", "123:1 Malformed record removed\n"},
      {"start number too large", two780, {}, {}, t + ":0 Term too large\n" + t + ":0\n",
       t + ":0 Term too large\n"},
      {"term too large after a repair: the repair is written", below,
       cat({ordinary(0, 65521), ordinary(1, 257)}), ordinary(1, 257),
       b + ":0 Factor which doesn't divide removed\n" + b + ":1 Term too large\n" + b + ":1\n",
       b + ":0 Factor which doesn't divide removed\n" + b + ":1 Term too large\n"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workdir dir;
    const std::string name = c.start.get_str() + ".alq";
    dir.put(name, word_bytes(c.input));
    RunResult r = dir.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(dir.has("checklog.txt") ? dir.get("checklog.txt") : "", c.log);
    EXPECT_EQ(dir.get(name), word_bytes(c.expected));
  }
}

// The file seqgen writes for 42311966 over 37 terms, with one record of a
// term replaced by the product of two primes of that term. Taken as a prime,
// such a record made every later term wrong, and the audit rewrote the file
// to that wrong sequence: every other record removed as not dividing, the
// wrong sequence's primes inserted, and the next run found it clean.
TEST(Walk, CompositeRecordsAreRemovedAndTheirPrimesFound) {
  const mpz_class start = 42311966;
  const std::vector<mpz_class> terms = audittest::aliquot_terms(start, 37);
  ASSERT_EQ(terms[0], mpz_class(2) * 257 * 263 * 313);
  ASSERT_EQ(terms[24], mpz_class(4) * 3 * 7 * 409 * 111031);
  const Records clean = audittest::stored_records(start, 37);
  ASSERT_EQ(clean.at(0), (std::vector<Words>{ordinary(0, 257), ordinary(0, 263)}));
  ASSERT_EQ(clean.at(24), std::vector<Words>{ordinary(24, 409)});
  ASSERT_EQ(clean.rbegin()->first, 36);

  struct Case {
    const char* what;
    std::function<void(Records&)> damage;
    // The expected file from the clean one.
    std::function<void(Records&)> expected;
    std::string out;
    std::string log;
  };
  const Case cases[] = {
      // Once the composite is gone, what is left of term 0 is 257 * 263 *
      // 313, and trial division inserts every prime below 2^16 of it, the
      // largest too, which seqgen leaves to be found as the last factor.
      {"two primes below 2^16 as one record: every prime of the rest inserted",
       [](Records& r) { r[0] = {ordinary(0, 67591)}; },
       [](Records& r) { r[0].push_back(ordinary(0, 313)); },
       "42311966:0 Composite factor removed (67591)\n42311966:0 Factor inserted: 257\n"
       "42311966:0 Factor inserted: 263\n42311966:0 Factor inserted: 313\n42311966:36\n",
       "42311966:0 Composite factor removed (67591)\n42311966:0 Factor inserted: 257\n"
       "42311966:0 Factor inserted: 263\n42311966:0 Factor inserted: 313\n"},
      // 111031 is then the last factor, which needs no record.
      {"a stored prime times the prime above 2^16 left over: the stored one inserted",
       [](Records& r) { r[24] = {ordinary(24, mpz_class(409) * 111031)}; },
       as_is,
       "42311966:24 Composite factor removed (45411679)\n42311966:24 Factor inserted: 409\n42311966:36\n",
       "42311966:24 Composite factor removed (45411679)\n42311966:24 Factor inserted: 409\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Records damaged = clean;
    c.damage(damaged);
    Workdir dir;
    dir.put("42311966.alq", file_bytes(damaged));
    RunResult r = dir.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(dir.get("checklog.txt"), c.log);
    // Every record seqgen wrote is there again.
    Records expected = clean;
    c.expected(expected);
    EXPECT_EQ(dir.get("42311966.alq"), file_bytes(expected));
    ::unlink((dir / "checklog.txt").c_str());
    r = dir.run();
    EXPECT_EQ(r.out, "42311966:36\n");
    EXPECT_FALSE(dir.has("checklog.txt"));
  }
}

// Stored composites that pass weaker tests than the one a record gets: the
// Fermat test to base 101 that the walk gives its last factor, and the six
// bases primTestP draws in every run. Each is removed; what it stood for is
// found by trial division, or the walk stops at a missing factor.
TEST(Walk, CompositesThatPassWeakerTestsAreRemoved) {
  const mpz_class small_carmichael = mpz_class(601) * 1201 * 1801;  // Chernick's k = 100
  const mpz_class large_carmichael = testsupport::chernick_carmichael(mpz_class(1) << 14);  // factors above 2^16
  const mpz_class q = 1000003;
  const mpz_class reported("87181965214471");  // 6602347 * 13204693
  for (const mpz_class& c : {small_carmichael, large_carmichael, reported}) {
    mpz_class power;
    mpz_powm(power.get_mpz_t(), mpz_class(101).get_mpz_t(), mpz_class(c - 1).get_mpz_t(), c.get_mpz_t());
    ASSERT_EQ(power, 1) << c.get_str() << " passes the Fermat test to base 101";
  }
  const mpz_class s1 = 2 * small_carmichael * q, s2 = 2 * large_carmichael * q;
  const std::string n1 = s1.get_str(), n2 = s2.get_str(), c1 = small_carmichael.get_str(),
                    c2 = large_carmichael.get_str();
  const FileCase cases[] = {
      {"Carmichael number with factors below 2^16: removed, its primes inserted", s1, ordinary(0, small_carmichael),
       [] {
         Words w = ordinary(0, 601);
         for (unsigned p : {1201u, 1801u}) {
           const Words r = ordinary(0, p);
           w.insert(w.end(), r.begin(), r.end());
         }
         return w;
       }(),
       n1 + ":0 Composite factor removed (" + c1 + ")\n" + n1 + ":0 Factor inserted: 601\n" + n1 +
           ":0 Factor inserted: 1201\n" + n1 + ":0 Factor inserted: 1801\n" + n1 + ":0\n",
       n1 + ":0 Composite factor removed (" + c1 + ")\n" + n1 + ":0 Factor inserted: 601\n" + n1 +
           ":0 Factor inserted: 1201\n" + n1 + ":0 Factor inserted: 1801\n"},
      {"Carmichael number with factors above 2^16: removed, then missing, nothing written", s2,
       ordinary(0, large_carmichael), ordinary(0, large_carmichael),
       n2 + ":0 Composite factor removed (" + c2 + ")\n" + n2 + ":0 Missing factor > 2^16 (file left as it was)\n" +
           n2 + ":0\n",
       n2 + ":0 Composite factor removed (" + c2 + ")\n" + n2 + ":0 Missing factor > 2^16\n"},
      // The file of the report: its own start stored as its factor. What is
      // left over then passes the walk's Fermat test as the last factor.
      {"the start number stored as its own factor, passing primTestP", reported, ordinary(0, reported), {},
       "87181965214471:0 Composite factor removed (87181965214471)\n87181965214471:0\n",
       "87181965214471:0 Composite factor removed (87181965214471)\n"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workdir dir;
    const std::string name = c.start.get_str() + ".alq";
    dir.put(name, word_bytes(c.input));
    testsupport::RunOptions dry_run;
    dry_run.args = {"-n"};
    RunResult dry = dir.run(dry_run);
    EXPECT_EQ(dry.status, 2) << "not clean";
    EXPECT_EQ(dry.out, c.out);
    EXPECT_EQ(dir.get(name), word_bytes(c.input));
    RunResult r = dir.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(dir.get("checklog.txt"), c.log);
    EXPECT_EQ(dir.get(name), word_bytes(c.expected));
  }
}

TEST(Walk, RecordsOfTerm4096CarryIndex0) {
  // A perfect number is its own next term, so its sequence never ends.
  const mpz_class perfect = 33550336;  // 2^12 * 8191
  ASSERT_EQ(audittest::sigma_minus_n(perfect), perfect);
  Workdir dir;
  const Words kept = [] {
    Words w = ordinary(0, 8191);
    Words later = ordinary(4095, 8191);
    w.insert(w.end(), later.begin(), later.end());
    return w;
  }();
  Words input = kept;
  for (std::uint16_t w : ordinary(4096, 65521)) input.push_back(w);
  dir.put("33550336.alq", word_bytes(input));
  RunResult r = dir.run();
  EXPECT_EQ(r.out, "33550336:4096 Factor which doesn't divide removed\n33550336:4096\n");
  EXPECT_EQ(dir.get("checklog.txt"), "33550336:4096 Factor which doesn't divide removed\n");
  EXPECT_EQ(dir.get("33550336.alq"), word_bytes(kept));
}

TEST(Walk, WriteBackKeepsOddByteAndPermissions) {
  Workdir dir;
  dir.put("265367.alq", "\x7F");
  ASSERT_EQ(chmod((dir / "265367.alq").c_str(), 0600), 0);
  RunResult r = dir.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.get("265367.alq"), std::string("\x01\x00\x07\x01\x01\x00\xF1\x03\x7F", 9));
  struct stat st;
  ASSERT_EQ(stat((dir / "265367.alq").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"265367.alq", "checklog.txt", "deb.txt", "primetab.bin"}));
}

}  // namespace
