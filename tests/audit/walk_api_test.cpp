// The walk called in-process, as other tools call it: with a report of
// their own that records what it is told, and an observer of every term's
// factorisation; and two audits at once on two threads, which the test
// command also runs built with ThreadSanitizer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audit/file_audit.h"
#include "audit/walk.h"
#include "support/numbers.h"
#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audit::FactorOrigin;
using audit::FindingKind;
using audit::WalkEnd;
using audittest::ordinary;
using audittest::Records;
using testsupport::to_mpz;

// Everything the walk reports, as text: "begin S", "term U", findings as
// their check-log lines of the file S.alq, "end".
class RecordingReport : public audit::Report {
 public:
  // `start` is kept because finding() puts it in front of its log lines; a finding reported before
  // begin() would be logged under an empty name.
  void begin(const std::string& start) override {
    start_ = start;
    events.push_back("begin " + start);
  }
  void term(int u) override { events.push_back("term " + std::to_string(u)); }
  void finding(const audit::Finding& finding) override {
    events.push_back(audit::log_line(start_, finding));
  }
  void end() override { events.push_back("end"); }

  // Grows over successive walks on the same report, so a test that walks again clears it first.
  std::vector<std::string> events;

 private:
  std::string start_;
};

// Every term's factorisation as GMP values: the term, the product of the
// list, and the origin of each entry.
struct Observed {
  mpz_class term;
  mpz_class product;
  std::vector<std::pair<mpz_class, FactorOrigin>> entries;
};

class RecordingObserver : public audit::TermObserver {
 public:
  void factored(const audit::TermFactors& f) override {
    // Terms have to arrive as 0, 1, 2 and so on without gaps: the index is compared with the
    // number already recorded. A second walk on the same observer needs `terms` cleared, or its
    // term 0 would be compared with the old count.
    EXPECT_EQ(f.index, static_cast<int>(terms.size()));
    // The product starts at 1, the value of an empty list, and is built from the reported primes
    // and exponents alone. For 276 the entries 2^2, 3 and 23 give 4 * 3 * 23 = 276.
    Observed o{to_mpz(f.term), 1, {}};
    for (int i = 0; i < f.count; ++i) {
      mpz_class power;
      mpz_pow_ui(power.get_mpz_t(), to_mpz(f.p[i]).get_mpz_t(), static_cast<unsigned long>(f.alfa[i]));
      o.product *= power;
      o.entries.emplace_back(to_mpz(f.p[i]), f.origin[i]);
    }
    terms.push_back(o);
  }

  std::vector<Observed> terms;
};

class WalkApi : public ::testing::Test {
 protected:
  // Runs once before the tests of the suite and fills the global prime table, so it is complete
  // before the two-thread test starts its threads.
  static void SetUpTestSuite() {
    const std::string table = audittest::prime_table_bytes();
    ASSERT_GE(table.size(), 2u * arith::kPrimeCount);
    // Entries are 16-bit words, low byte first: F1 FF becomes 0xF1 | 0xFF << 8 = 65521. The cast
    // through unsigned char keeps a byte of 0x80 or more from turning negative where char is
    // signed, which would spoil the upper bits of the entry.
    for (int i = 0; i < arith::kPrimeCount; ++i)
      arith::pt[i] = static_cast<arith::uint>(static_cast<unsigned char>(table[2 * i]) |
                                              static_cast<unsigned char>(table[2 * i + 1]) << 8);
  }

  // The image is replaced on every call, while the report and the observer append to what they
  // already hold.
  audit::WalkOutcome walk(const mpz_class& start, const Records& records) {
    image.assign(audittest::file_bytes(records));
    arith::big n;
    testsupport::from_mpz(start, n);
    return audit::walk(image, n, report, &observer);
  }

  audit::SequenceImage image;
  RecordingReport report;
  RecordingObserver observer;
};

TEST_F(WalkApi, EveryTermIsSeenWithItsCompleteFactorisationAndItsOrigins) {
  // 61 terms for 60 records: terms[60] is the one the walk arrives at after the last record and
  // names in its outcome without factoring it.
  const std::vector<mpz_class> terms = audittest::aliquot_terms(276, 61);
  const audit::WalkOutcome outcome = walk(276, audittest::stored_records(276, 60));

  EXPECT_EQ(outcome.end, WalkEnd::records_done);
  EXPECT_EQ(outcome.index, 60);
  EXPECT_EQ(to_mpz(outcome.term), terms[60]);
  EXPECT_EQ(outcome.repairs, 0);
  EXPECT_FALSE(outcome.write_back());

  ASSERT_EQ(observer.terms.size(), 60u);
  for (int u = 0; u < 60; ++u) {
    const Observed& o = observer.terms[static_cast<std::size_t>(u)];
    EXPECT_EQ(o.term, terms[static_cast<std::size_t>(u)]) << "term " << u;
    EXPECT_EQ(o.product, o.term) << "term " << u;
  }
  // 4 * 7 * 3301 * 15913: two small primes, the stored 3301, the last factor.
  using E = std::vector<std::pair<mpz_class, FactorOrigin>>;
  // Entries carry no exponents, so 2 stands here once though 4 divides the term; the exponent is
  // checked through the product above.
  EXPECT_EQ(observer.terms[36].entries, (E{{2, FactorOrigin::small_prime},
                                           {7, FactorOrigin::small_prime},
                                           {3301, FactorOrigin::stored},
                                           {15913, FactorOrigin::last}}));

  // "begin", 60 terms and "end" make 62, with no room for a finding; "term u" is therefore at
  // position u + 1.
  ASSERT_EQ(report.events.size(), 62u);
  EXPECT_EQ(report.events.front(), "begin 276");
  EXPECT_EQ(report.events[60], "term 59");
  EXPECT_EQ(report.events.back(), "end");
}

TEST_F(WalkApi, OutcomesOfRepairsAndOfEachStop) {
  {
    SCOPED_TRACE("insertions: the sequence of 265367 = 263 * 1009 from an empty file");
    const audit::WalkOutcome outcome = walk(265367, {});
    EXPECT_EQ(outcome.end, WalkEnd::records_done);
    EXPECT_EQ(outcome.index, 1);
    // The proper divisors of 263 * 1009 add up to 1 + 263 + 1009 = 1273.
    EXPECT_EQ(to_mpz(outcome.term), 1273);
    EXPECT_EQ(outcome.repairs, 2);
    EXPECT_TRUE(outcome.write_back());
    EXPECT_EQ(report.events, (std::vector<std::string>{"begin 265367", "term 0",
                                                       "265367:0 Factor inserted: 263\n",
                                                       "265367:0 Factor inserted: 1009\n", "end"}));
    using E = std::vector<std::pair<mpz_class, FactorOrigin>>;
    ASSERT_EQ(observer.terms.size(), 1u);
    EXPECT_EQ(observer.terms[0].entries,
              (E{{263, FactorOrigin::inserted}, {1009, FactorOrigin::inserted}}));
  }
  {
    SCOPED_TRACE("a missing factor after a repair: the walk stops there, nothing to write");
    report.events.clear();
    observer.terms.clear();
    Records records = audittest::stored_records(276, 60);
    // Term 36 loses its stored 3301. The walk then inserts both 3301 and 15913, which are below
    // 2^16, and these are the two repairs counted below. Term 58's lost factor is above 2^16 and
    // is not inserted.
    records[36].clear();
    records[58].clear();
    const audit::WalkOutcome outcome = walk(276, records);
    EXPECT_EQ(outcome.end, WalkEnd::missing_factor);
    EXPECT_EQ(outcome.index, 58);
    EXPECT_EQ(to_mpz(outcome.term), audittest::aliquot_terms(276, 59)[58]);
    EXPECT_EQ(outcome.repairs, 2);
    EXPECT_FALSE(outcome.write_back());
    // "end" is reported after a stop as well, so the finding is the last event but one.
    EXPECT_EQ(report.events[report.events.size() - 2], "276:58 Missing factor > 2^16\n");
    // Terms 0 to 57: a term whose factorisation stays incomplete is not handed to the observer.
    EXPECT_EQ(observer.terms.size(), 58u);
  }
  {
    SCOPED_TRACE("the sequence of a prime ends at 1; a doubly represented factor is a repair");
    report.events.clear();
    observer.terms.clear();
    const audit::WalkOutcome outcome = walk(65537, {{0, {ordinary(0, 65537), ordinary(0, 65537)}}});
    EXPECT_EQ(outcome.end, WalkEnd::reached_one);
    EXPECT_EQ(outcome.index, 1);
    EXPECT_EQ(to_mpz(outcome.term), 1);
    EXPECT_EQ(outcome.repairs, 1);
    EXPECT_TRUE(outcome.write_back());
    EXPECT_EQ(report.events[2], "65537:0 Doubly represented factor (65537) removed\n");
  }
  {
    SCOPED_TRACE("a start number of 2^780: too large at term 0, no factorisation seen");
    report.events.clear();
    observer.terms.clear();
    const mpz_class start = mpz_class(1) << 780;
    const audit::WalkOutcome outcome = walk(start, {{0, {ordinary(0, 65521)}}});
    EXPECT_EQ(outcome.end, WalkEnd::term_too_large);
    EXPECT_EQ(outcome.index, 0);
    EXPECT_EQ(to_mpz(outcome.term), start);
    EXPECT_EQ(outcome.repairs, 0);
    EXPECT_TRUE(observer.terms.empty());
    EXPECT_EQ(report.events[2], start.get_str() + ":0 Term too large\n");
  }
}

// What one audit of a file gave: everything it reported, its outcome and
// the file afterwards.
struct Audited {
  std::vector<std::string> events;
  std::vector<Observed> terms;
  WalkEnd end;
  int repairs;
  std::string bytes;
};

bool operator==(const Observed& a, const Observed& b) {
  return a.term == b.term && a.product == b.product && a.entries == b.entries;
}

bool operator==(const Audited& a, const Audited& b) {
  return a.events == b.events && a.terms == b.terms && a.end == b.end && a.repairs == b.repairs &&
         a.bytes == b.bytes;
}

// The file `name` in `dir` audited and its repair written back, through
// paths that do not depend on the working directory.
Audited audit(const std::string& dir, const std::string& name) {
  // Local recorders instead of the fixture's: this function runs on two threads at once, and a
  // shared recorder would mix their events in a data race.
  RecordingReport report;
  RecordingObserver observer;
  const std::optional<host::Directory> opened = host::Directory::open(dir);
  EXPECT_TRUE(opened);
  const audit::FileAudit audited =
      audit::audit_in_memory(*opened, name, report, audit::audit_size_limit(false), &observer);
  if (audited.outcome && audited.outcome->write_back()) {
    EXPECT_EQ(audit::write_back(*opened, name, audited), host::ReplaceResult::replaced);
  }
  const std::string path = dir + "/" + name;
  const std::optional<audit::WalkOutcome>& outcome = audited.outcome;
  // An audit without an outcome gets -1 repairs, which sets it apart from a finished walk with
  // none, since `end` reads records_done in both cases.
  return Audited{report.events, observer.terms, outcome ? outcome->end : WalkEnd::records_done,
                 outcome ? outcome->repairs : -1, testsupport::read_file(path)};
}

TEST_F(WalkApi, TwoAuditsOnTwoThreadsAtOnceGiveWhatEachGivesAlone) {
  // Two damaged files whose walks share nothing but the prime table: each
  // has removals and insertions all along its sequence.
  Records a = audittest::stored_records(276, 60);
  a[36].clear();
  a[47].push_back(ordinary(47, 7));
  a[51].insert(a[51].begin(), ordinary(51, 65521));
  Records b = audittest::stored_records(138, 150);
  // A multiple of both 7 and 11, such as 77, is first emptied and then given the stray 65521; with
  // the steps swapped the stray would be cleared again.
  for (auto& [term, list] : b) {
    if (term % 7 == 0) list.clear();
    if (term % 11 == 0) list.push_back(ordinary(term, 65521));
  }
  const std::string damaged_a = audittest::file_bytes(a);
  const std::string damaged_b = audittest::file_bytes(b);

  audittest::Workdir dir;
  dir.put("276.alq", damaged_a);
  dir.put("138.alq", damaged_b);
  const Audited alone_a = audit(dir.path(), "276.alq");
  const Audited alone_b = audit(dir.path(), "138.alq");
  // The runs alone did real work, so that equal results below mean something.
  EXPECT_EQ(alone_a.repairs, 4);
  Records repaired = audittest::stored_records(276, 60);
  // The inserted 15913 stays in the repaired file, where the undamaged one leaves it to be found
  // as the last factor.
  repaired[36].push_back(ordinary(36, 15913));
  EXPECT_EQ(alone_a.bytes, audittest::file_bytes(repaired));
  EXPECT_EQ(alone_b.end, WalkEnd::records_done);
  EXPECT_GT(alone_b.repairs, 0);
  EXPECT_GT(alone_b.terms.size(), 100u);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The earlier audits wrote their repairs back; without the damage restored, a round would find
    // nothing to repair and differ from the runs alone.
    dir.put("276.alq", damaged_a);
    dir.put("138.alq", damaged_b);
    Audited together_a;
    Audited together_b;
    // The threads write to separate results, and these are read after both joins.
    std::thread first([&] { together_a = audit(dir.path(), "276.alq"); });
    std::thread second([&] { together_b = audit(dir.path(), "138.alq"); });
    first.join();
    second.join();
    EXPECT_TRUE(together_a == alone_a);
    EXPECT_TRUE(together_b == alone_b);
  }
}

}  // namespace
