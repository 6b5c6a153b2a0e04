#include "generate/extension.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "audit/report.h"
#include "audit/sequence_file.h"
#include "audit/sequence_image.h"
#include "audit/walk.h"

namespace generate {

namespace {

// What the walk over a file to extend found: its findings as the check log
// would have them.
class Findings : public audit::Report {
 public:
  explicit Findings(std::string name) : name_(std::move(name)) {}
  void begin(const std::string&) override {}
  void term(int) override {}
  void finding(const audit::Finding& f) override {
    if (f.kind == audit::FindingKind::term_too_large) return;
    lines += audit::log_line(name_, f);
    if (f.kind != audit::FindingKind::inserted && f.kind != audit::FindingKind::missing_factor)
      only_at_open_end = false;
    terms_found.push_back(f.term);
  }
  void end() override {}
  std::string lines;
  // Whether every finding is one that the last term of an open sequence
  // gives: its known primes below 65536 inserted, the rest not found.
  bool only_at_open_end = true;
  std::vector<int> terms_found;

 private:
  std::string name_;
};

// The primes the walk knows of each term, and the last term with records.
class KnownFactors : public audit::TermObserver {
 public:
  explicit KnownFactors(const audit::SequenceImage& image) : image_(image) {}
  void factored(const audit::TermFactors& t) override {
    // The records of the terms up to this one end here; those of the next
    // term, if it stays open, follow.
    complete_words = image_.next();
    for (int i = 0; i < t.count; ++i)
      if (t.origin[i] == audit::FactorOrigin::stored) last_with_records = t.index;
    std::vector<arith::uint> records;
    audit::append_term_records(records, t.index, t.p, t.alfa, t.count);
    const auto [at, is_new] = earlier.emplace(number_of(t.term), EarlierTerm{t.index, std::move(records)});
    if (!is_new && cycle_at < 0) {
      cycle_at = t.index;
      cycle_of = at->second.index;
    }
  }
  void unfactored(const audit::TermFactors& t) override {
    open.count = 0;
    primes = true;
    for (int i = 0; i < t.count; ++i) {
      if (t.origin[i] == audit::FactorOrigin::stored) {
        // A stored factor is judged only by whether it divides; one that is
        // not prime would make the extension's divisor sums wrong.
        primes = primes && arith::is_prime(t.p[i]) == 1;
      }
      arith::UMOV(t.p[i], open.p[open.count]);
      open.alfa[open.count++] = t.alfa[i];
    }
  }
  int last_with_records = -1;
  EarlierTerms earlier;  // the terms walked, each with the records seqgen gives it
  int cycle_at = -1;     // the first term walked that repeats one before it
  int cycle_of = -1;
  text::FactorList open;  // the known primes of the term where the walk stopped
  bool primes = true;
  // Where the records of the terms before the open one end in the image;
  // read before any repair, since an open end is taken up only when the
  // walk found nothing to repair before it.
  std::size_t complete_words = 0;

 private:
  const audit::SequenceImage& image_;
};

}  // namespace

TakeUp take_up(const std::string& bytes, const arith::word* start, const std::string& base) {
  audit::SequenceImage image;
  image.assign(bytes);
  Findings findings(base);
  auto known = std::make_unique<KnownFactors>(image);
  const audit::WalkOutcome outcome = audit::walk(image, start, findings, known.get());
  const bool open_end = outcome.end == audit::WalkEnd::missing_factor && !image.at_record() &&
                        findings.only_at_open_end && known->primes &&
                        std::all_of(findings.terms_found.begin(), findings.terms_found.end(),
                                    [&](int t) { return t == outcome.index; });
  TakeUp result;
  if (!findings.lines.empty() && !open_end) {
    result.end = TakeUpEnd::needs_repair;
    result.findings = std::move(findings.lines);
    return result;
  }
  if (known->cycle_at >= 0) {
    result.end = TakeUpEnd::cycle;
    result.term = known->cycle_at;
    result.earlier = known->cycle_of;
    return result;
  }
  Sequence& s = result.sequence;
  s.earlier = std::move(known->earlier);
  s.image = audit::image_words(bytes);
  s.next = outcome.index;
  arith::UMOV(outcome.term, s.n);
  if (open_end) {
    // The open term's records are the file's last; they are written again
    // with its whole factorisation, or the file stays as it was.
    s.image.resize(known->complete_words);
    s.known = known->open;
    s.first_open = s.next;
    s.last_with_records = known->last_with_records;
    return result;
  }
  result.term = s.next;
  switch (outcome.end) {
    case audit::WalkEnd::reached_one:
      result.end = TakeUpEnd::reached_one;
      return result;
    case audit::WalkEnd::term_too_large:
      result.end = TakeUpEnd::term_too_large;
      return result;
    default:
      break;
  }
  // The walk ends after the term of the last record; it always walks term 0.
  if (!s.image.empty()) s.last_with_records = s.next - 1;
  return result;
}

}  // namespace generate
