#include "text/file_agreement.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "audit/report.h"
#include "audit/sequence_image.h"
#include "audit/walk.h"

namespace text {

namespace {

using checker::FactorOrigin;
using checker::FindingKind;

// A term as the file's walk found it.
struct FileTerm {
  Number term;
  std::vector<Number> stored;  // the factors the file holds records of
  std::vector<Number> known;   // every factor the walk found
  bool open = false;           // the walk stopped at it, not factoring it
};

// The walk's report and observer: the terms it covers, and the first term
// with a record that holds no factor of it.
class FileTerms : public checker::Report, public checker::TermObserver {
 public:
  void begin(const std::string&) override {}
  void term(int) override {}
  void end() override {}
  void finding(const checker::Finding& f) override {
    if (f.kind == FindingKind::not_dividing || f.kind == FindingKind::malformed)
      first_wrong = std::min(first_wrong, f.term);
    // A second record of a factor is still one of the term's factors.
    if (f.kind == FindingKind::doubly_represented) {
      Number n;
      arith::UMOV(f.factor, n.get());
      doubled_.push_back(n);
    }
  }
  void factored(const checker::TermFactors& t) override { take(t, false); }
  void unfactored(const checker::TermFactors& t) override { take(t, true); }

  std::vector<FileTerm> terms;
  int first_wrong = std::numeric_limits<int>::max();

 private:
  void take(const checker::TermFactors& t, bool open) {
    FileTerm f;
    arith::UMOV(t.term, f.term.get());
    for (int i = 0; i < t.count; ++i) {
      Number p;
      arith::UMOV(t.p[i], p.get());
      if (t.origin[i] == FactorOrigin::stored) f.stored.push_back(p);
      f.known.push_back(p);
    }
    f.stored.insert(f.stored.end(), doubled_.begin(), doubled_.end());
    doubled_.clear();
    f.open = open;
    terms.push_back(f);
  }
  std::vector<Number> doubled_;
};

bool among(const Number& n, const std::vector<PrimePower>& factors) {
  return std::any_of(factors.begin(), factors.end(), [&](const PrimePower& f) { return compare(f.prime, n) == 0; });
}

bool among(const Number& n, const std::vector<Number>& numbers) {
  return std::any_of(numbers.begin(), numbers.end(), [&](const Number& m) { return compare(m, n) == 0; });
}

}  // namespace

Agreement compare_with_file(const SequenceText& seq, const std::string& file) {
  checker::SequenceImage image;
  image.assign(file);
  FileTerms walked;
  checker::walk(image, seq.lines[0].term.get(), walked, &walked);
  const int covered = static_cast<int>(walked.terms.size());
  const int lines = static_cast<int>(seq.lines.size());
  for (int k = 0; k < covered && k < lines; ++k) {
    const FileTerm& f = walked.terms[static_cast<std::size_t>(k)];
    const TermLine& line = seq.lines[static_cast<std::size_t>(k)];
    if (k == walked.first_wrong || compare(f.term, line.term) != 0) return {Standing::disagrees, k};
    for (const Number& s : f.stored) {
      if (!among(s, line.factors)) return {Standing::disagrees, k};
    }
  }
  if (lines > covered) return {Standing::goes_further, covered - 1};
  // On the term where the file's walk stopped the text may know a factor
  // more, or all of them.
  if (lines == covered && walked.terms.back().open) {
    for (const PrimePower& p : seq.lines.back().factors) {
      if (!among(p.prime, walked.terms.back().known)) return {Standing::goes_further, covered - 1};
    }
  }
  return {Standing::covered, covered - 1};
}

}  // namespace text
