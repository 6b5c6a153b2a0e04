#include "text/dump.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "audit/report.h"
#include "audit/walk.h"

namespace text {

namespace {

using checker::FindingKind;

TermLine line_of(const checker::TermFactors& f, int offset) {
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
class Collector : public checker::Report, public checker::TermObserver {
 public:
  Collector(Dump& dump, std::string name) : dump_(dump), name_(std::move(name)) {}

  // Terms of the next walk are numbered from `offset` on.
  void continue_at(int offset) { offset_ = offset; }
  bool done() const { return cycle_ || first_fault_ != kNoFault; }
  const TermLine& known() const { return known_; }

  void begin(const std::string&) override {}
  void term(int) override {}
  void end() override {}

  void finding(const checker::Finding& f) override {
    // Primes from 257 to 65521 that the file lacks are found by trial
    // division all the same, and the text shows them as every other factor.
    if (f.kind == FindingKind::inserted) return;
    checker::Finding absolute = f;
    absolute.term += offset_;
    if (f.kind == FindingKind::term_too_large) {
      dump_.messages.push_back(checker::log_line(name_, absolute));
      return;
    }
    // A missing factor is the open end of the text unless records follow;
    // the caller decides.
    if (f.kind == FindingKind::missing_factor) return;
    fault(absolute);
  }

  void fault(const checker::Finding& f) {
    dump_.messages.push_back(checker::log_line(name_, f));
    dump_.faulty = true;
    first_fault_ = std::min(first_fault_, f.term);
  }

  void factored(const checker::TermFactors& f) override {
    if (cycle_ || offset_ + f.index >= first_fault_) return;
    dump_.lines.push_back(line_of(f, offset_));
    const TermLine& line = dump_.lines.back();
    const auto [at, is_new] = seen_.emplace(line.term, line.index);
    if (is_new) return;
    cycle_ = true;
    dump_.messages.push_back(name_ + ":" + std::to_string(line.index) + " Cycle: term " +
                             std::to_string(line.index) + " is term " + std::to_string(at->second) + " again\n");
  }

  void unfactored(const checker::TermFactors& f) override { known_ = line_of(f, offset_); }

 private:
  static constexpr int kNoFault = std::numeric_limits<int>::max();
  Dump& dump_;
  std::string name_;
  int offset_ = 0;
  int first_fault_ = kNoFault;
  bool cycle_ = false;
  std::map<Number, int, NumberLess> seen_;  // every term so far, with its index
  TermLine known_;
};

}  // namespace

Dump dump_sequence(checker::SequenceImage& image, const arith::word* start, const std::string& name) {
  Dump dump;
  Collector collector(dump, name);
  checker::WalkOutcome o = checker::walk(image, start, collector, &collector);
  int offset = 0;
  // Past the last record, one term at a time: a walk over an empty image
  // examines exactly the one term it starts from.
  while (!collector.done() && o.end == checker::WalkEnd::records_done) {
    offset += o.index;
    collector.continue_at(offset);
    checker::SequenceImage empty;
    o = checker::walk(empty, o.term, collector, &collector);
  }
  if (collector.done() || o.end != checker::WalkEnd::missing_factor) return dump;
  if (image.at_record()) {
    collector.fault(checker::Finding{FindingKind::missing_factor, offset + o.index});
    return dump;
  }
  dump.lines.push_back(collector.known());
  dump.open = true;
  return dump;
}

}  // namespace text
