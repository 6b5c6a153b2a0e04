#include "text/dump.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "audit/report.h"
#include "audit/sequence_file.h"
#include "audit/walk.h"
#include "text/line_check.h"

namespace text {

namespace {

using audit::FindingKind;

TermLine line_of(const audit::TermFactors& f, int offset) {
  TermLine line;
  line.index = offset + f.index;
  arith::UMOV(f.term, line.term.get());
  for (int i = 0; i < f.count; ++i) {
    PrimePower pp;
    arith::UMOV(f.p[i], pp.prime.get());
    pp.exponent = f.alfa[i];
    line.factors.push_back(pp);
  }
  std::sort(line.factors.begin(), line.factors.end(),
            [](const PrimePower& a, const PrimePower& b) { return compare(a.prime, b.prime) < 0; });
  return line;
}

// The walk's report and observer at once: nothing is shown or logged, the
// lines are collected, and the findings that mean the file needs repair cut
// the text short before their term.
class Collector : public audit::Report, public audit::TermObserver {
 public:
  Collector(Dump& dump, std::string name) : dump_(dump), name_(std::move(name)) {}

  // Terms of the next walk, past the file's records, are numbered from
  // `offset` on.
  void continue_at(int offset) {
    offset_ = offset;
    beyond_records_ = true;
  }
  bool done() const { return cycle_ || needs_record_ || first_fault_ != kNoFault; }
  const TermLine& known() const { return known_; }
  // The first term of the file's own walk where a prime was inserted, and
  // the first fault; -1 for none.
  int first_inserted() const { return first_inserted_ == kNoFault ? -1 : first_inserted_; }
  int first_fault() const { return first_fault_ == kNoFault ? -1 : first_fault_; }
  // Takes back what was said of primes inserted at `term`.
  void forget_inserted_at(int term) {
    for (auto it = inserted_.rbegin(); it != inserted_.rend(); ++it) {
      if (it->second == term)
        dump_.messages.erase(dump_.messages.begin() + static_cast<std::ptrdiff_t>(it->first));
    }
    first_inserted_ = kNoFault;
    for (const auto& [at, t] : inserted_) {
      if (t != term) first_inserted_ = std::min(first_inserted_, t);
    }
  }

  void begin(const std::string&) override {}
  void term(int) override {}
  void end() override {}

  void finding(const audit::Finding& f) override {
    // Primes from 257 to 65521 that the file lacks are found by trial
    // division all the same, and the text shows them as every other factor;
    // within the file's records the audit would insert them.
    if (f.kind == FindingKind::inserted) {
      if (beyond_records_) return;
      first_inserted_ = std::min(first_inserted_, f.term);
      dump_.messages.push_back(audit::log_line(name_, f));
      inserted_.push_back({dump_.messages.size() - 1, f.term});
      return;
    }
    audit::Finding absolute = f;
    absolute.term += offset_;
    if (f.kind == FindingKind::term_too_large) {
      dump_.messages.push_back(audit::log_line(name_, absolute));
      return;
    }
    // A missing factor is the open end of the text unless records follow;
    // the caller decides.
    if (f.kind == FindingKind::missing_factor) return;
    fault(absolute);
  }

  void fault(const audit::Finding& f) {
    dump_.messages.push_back(audit::log_line(name_, f));
    dump_.faulty = true;
    first_fault_ = std::min(first_fault_, f.term);
  }

  void factored(const audit::TermFactors& f) override {
    if (cycle_ || needs_record_ || offset_ + f.index >= first_fault_) return;
    if (beyond_records_) {
      // A term that would need records is not the file's: seqload of the
      // text would write them, and the file would not come back.
      std::vector<arith::uint> records;
      audit::append_term_records(records, 0, f.p, f.alfa, f.count);
      needs_record_ = !records.empty();
      if (needs_record_) return;
    }
    dump_.lines.push_back(line_of(f, offset_));
    const TermLine& line = dump_.lines.back();
    const auto [at, is_new] = seen_.emplace(line.term, line.index);
    if (is_new) return;
    cycle_ = true;
    dump_.cycle_at = line.index;
    dump_.cycle_of = at->second;
    dump_.messages.push_back(name_ + ":" + std::to_string(line.index) + " Cycle: term " +
                             std::to_string(line.index) + " is term " + std::to_string(at->second) + " again\n");
  }

  void unfactored(const audit::TermFactors& f) override { known_ = line_of(f, offset_); }

 private:
  static constexpr int kNoFault = std::numeric_limits<int>::max();
  Dump& dump_;
  std::string name_;
  int offset_ = 0;
  bool beyond_records_ = false;
  int first_fault_ = kNoFault;
  int first_inserted_ = kNoFault;
  bool cycle_ = false;
  bool needs_record_ = false;
  std::vector<std::pair<std::size_t, int>> inserted_;  // the message of each insertion, and its term
  std::map<Number, int, NumberLess> seen_;  // every term so far, with its index
  TermLine known_;
};

// Whether the file's words end inside a record, or its bytes inside a word.
bool ends_inside_a_record(const std::string& bytes) {
  if (bytes.size() % 2 != 0) return true;
  const std::vector<arith::uint> words = audit::image_words(bytes);
  std::size_t at = 0;
  while (at < words.size()) {
    const int limbs = audit::header_limbs(words[at]);
    if (limbs != 0) {
      at += 1 + static_cast<std::size_t>(limbs);
    } else {
      if (at + 1 >= words.size()) return true;
      at += 2 + words[at + 1];
    }
  }
  return at > words.size();
}

}  // namespace

Dump dump_sequence(audit::SequenceImage& image, const arith::word* start, const std::string& name) {
  Dump dump;
  dump.cut_short = ends_inside_a_record(image.loaded_bytes());
  Collector collector(dump, name);
  audit::WalkOutcome o = audit::walk(image, start, collector, &collector);
  const bool open_end = o.end == audit::WalkEnd::missing_factor && !image.at_record();
  if (o.end == audit::WalkEnd::missing_factor && !open_end)
    collector.fault(audit::Finding{FindingKind::missing_factor, o.index});
  // Primes of the open last term inserted by the audit are not written back:
  // it stops there.
  if (open_end) collector.forget_inserted_at(o.index);
  for (int at : {collector.first_fault(), collector.first_inserted()}) {
    if (at >= 0 && (dump.repair_at < 0 || at < dump.repair_at)) dump.repair_at = at;
  }
  int offset = 0;
  // Past the last record, one term at a time: a walk over an empty image
  // examines exactly the one term it starts from.
  while (!collector.done() && o.end == audit::WalkEnd::records_done) {
    offset += o.index;
    collector.continue_at(offset);
    audit::SequenceImage empty;
    o = audit::walk(empty, o.term, collector, &collector);
  }
  dump.reached_one = o.end == audit::WalkEnd::reached_one && !collector.done();
  if (collector.done() || o.end != audit::WalkEnd::missing_factor) return dump;
  TermLine open = collector.known();
  settle_rest(open);
  dump.lines.push_back(open);
  dump.open = true;
  return dump;
}

}  // namespace text
