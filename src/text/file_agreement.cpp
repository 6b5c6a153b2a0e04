/*
 * Walks the file once in the constructor, keeping its terms, then holds the text's lines against
 * them one at a time. FileTerms collects the walk's terms and the first one with a wrong record;
 * take() looks for the first disagreement, and result() weighs it against how many lines came.
 * Lines are matched to terms by count alone, so they must be taken in order from term 0.
 */
#include "text/file_agreement.h"

#include <algorithm>
#include <utility>

#include "audit/report.h"
#include "audit/sequence_image.h"
#include "audit/walk.h"

namespace text {

namespace {

using audit::FactorOrigin;
using audit::FindingKind;

// The walk's report and observer: the terms it covers, and the first term
// with a record that holds no factor of it.
class FileTerms : public audit::Report, public audit::TermObserver {
 public:
  void begin(const std::string&) override {}
  void term(int) override {}
  void end() override {}
  void finding(const audit::Finding& f) override {
    // The smallest index wins; the initial maximum equals no line index, so it means no wrong
    // record.
    if (f.kind == FindingKind::not_dividing || f.kind == FindingKind::malformed)
      first_wrong = std::min(first_wrong, f.term);
    // A second record of a factor is still one of the term's factors.
    if (f.kind == FindingKind::doubly_represented) {
      Number n;
      arith::UMOV(f.factor, n.get());
      doubled_.push_back(n);
    }
  }
  void factored(const audit::TermFactors& t) override { take(t, false); }
  void unfactored(const audit::TermFactors& t) override { take(t, true); }

  std::vector<FileTerm> terms;
  int first_wrong = std::numeric_limits<int>::max();

 private:
  void take(const audit::TermFactors& t, bool open) {
    FileTerm f;
    arith::UMOV(t.term, f.term.get());
    for (int i = 0; i < t.count; ++i) {
      Number p;
      arith::UMOV(t.p[i], p.get());
      if (t.origin[i] == FactorOrigin::stored) f.stored.push_back(p);
      f.known.push_back(p);
    }
    // Doubled factors wait in doubled_ until the next term is taken, so a finding has to arrive
    // before the term it belongs to.
    f.stored.insert(f.stored.end(), doubled_.begin(), doubled_.end());
    doubled_.clear();
    f.open = open;
    terms.push_back(f);
  }
  std::vector<Number> doubled_;
};

bool among(const Number& n, const std::vector<PrimePower>& factors) {
  // Only primes are compared: a differing exponent is no disagreement here.
  return std::any_of(factors.begin(), factors.end(), [&](const PrimePower& f) { return compare(f.prime, n) == 0; });
}

bool among(const Number& n, const std::vector<Number>& numbers) {
  return std::any_of(numbers.begin(), numbers.end(), [&](const Number& m) { return compare(m, n) == 0; });
}

}  // namespace

FileAgreement::FileAgreement(const Number& start, const std::string& file) {
  audit::SequenceImage image;
  image.assign(file);
  FileTerms walked;
  audit::walk(image, start.get(), walked, &walked);
  walked_ = std::move(walked.terms);
  first_wrong_ = walked.first_wrong;
}

void FileAgreement::take(const TermLine& line, int number) {
  const int k = lines_++;
  // Kept ahead of the early return, because result() needs the line at the walk's last term.
  if (k + 1 == static_cast<int>(walked_.size())) last_ = line;
  if (disagrees_at_ >= 0 || k >= static_cast<int>(walked_.size())) return;
  const FileTerm& f = walked_[static_cast<std::size_t>(k)];
  // Only what the file stores must be in the text; a further factor in the text is no
  // disagreement. After the first difference, later lines are merely counted.
  bool differs = k == first_wrong_ || compare(f.term, line.term) != 0;
  for (const Number& s : f.stored) differs = differs || !among(s, line.factors);
  if (differs) {
    disagrees_at_ = k;
    disagreeing_line_ = number;
  }
}

Agreement FileAgreement::result() const {
  if (disagrees_at_ >= 0) return {Standing::disagrees, disagrees_at_};
  const int covered = static_cast<int>(walked_.size());
  // With five terms walked, six lines go further and three are covered; both report term 4. Five
  // lines go further only if term 4 is open and the text names a prime the walk did not find.
  if (lines_ > covered) return {Standing::goes_further, covered - 1};
  // On the term where the file's walk stopped the text may know a factor
  // more, or all of them.
  if (lines_ == covered && walked_.back().open) {
    for (const PrimePower& p : last_.factors) {
      if (!among(p.prime, walked_.back().known)) return {Standing::goes_further, covered - 1};
    }
  }
  return {Standing::covered, covered - 1};
}

Agreement compare_with_file(const SequenceText& seq, const std::string& file) {
  // The text needs at least one line, since its first term starts the walk.
  FileAgreement agreement(seq.lines[0].term, file);
  for (std::size_t k = 0; k < seq.lines.size(); ++k)
    agreement.take(seq.lines[k], k < seq.line_numbers.size() ? seq.line_numbers[k] : 0);
  return agreement.result();
}

}  // namespace text
