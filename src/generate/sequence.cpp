#include "generate/sequence.h"

#include <cstring>
#include <memory>
#include <utility>

#include "audit/limits.h"
#include "audit/sequence_file.h"

namespace generate {

namespace {

// Appends the records of term `term`; false, with the file as it was, when
// seqaudit could not read them: the records would follow more terms without
// records than their tags span, or the file would reach its size limit.
bool append_records(Sequence& s, int term, const std::vector<arith::uint>& records, std::size_t size_limit,
                    Ending& ending) {
  if (records.empty()) return true;
  if (term - s.last_with_records > audit::kTermTagSpan) {
    ending.kind = EndKind::tag_span;
    ending.from = s.last_with_records + 1;
    return false;
  }
  if (2 * (s.image.size() + records.size()) >= size_limit) {
    ending.kind = EndKind::file_too_large;
    return false;
  }
  s.image.insert(s.image.end(), records.begin(), records.end());
  s.last_with_records = term;
  return true;
}

}  // namespace

Sequence new_sequence(const arith::word* start) {
  Sequence s;
  arith::UMOV(start, s.n);
  return s;
}

int digits_of(const arith::word* n) { return static_cast<int>(std::strlen(arith::number_to_string(n, 10))); }

Ending continue_sequence(Sequence& s, int terms, std::size_t size_limit, RestFactoring& rest,
                         const arith::StopCheck& stop, TermProgress* progress) {
  // 15 KB: kept off the stack of a pool's threads.
  auto factors = std::make_unique<text::FactorList>();
  std::vector<arith::uint> records;
  Ending ending;
  for (;; ++s.next) {
    const int term = s.next;
    ending.term = term;
    if (arith::UCMP(s.n, arith::one) == 0) {
      ending.kind = EndKind::reached_one;
      return ending;
    }
    if (term >= terms) return ending;
    if (audit::term_too_large(s.n)) {
      ending.kind = EndKind::term_too_large;
      return ending;
    }
    if (stop()) {
      ending.kind = EndKind::stopped;
      return ending;
    }
    text::Number n = number_of(s.n);
    if (const auto seen = s.earlier.find(n); seen != s.earlier.end()) {
      // Its records are those it had the first time.
      if (!append_records(s, term, retagged(seen->second.records, term), size_limit, ending)) return ending;
      ending.kind = EndKind::cycle;
      ending.earlier = seen->second.index;
      ++s.next;
      return ending;
    }
    if (progress != nullptr) progress->begun(term, s.n);
    const TermOutcome outcome = factor_term(s.n, rest, *factors, term == s.first_open ? &s.known : nullptr);
    switch (outcome.end) {
      case TermEnd::complete:
        break;
      case TermEnd::stopped:
        ending.kind = EndKind::stopped;
        return ending;
      case TermEnd::out_of_time:
      case TermEnd::refused:
        ending.kind = outcome.end == TermEnd::refused ? EndKind::refused : EndKind::not_factored;
        ending.digits = digits_of(s.n);
        ending.why = outcome.why;
        return ending;
    }
    records.clear();
    audit::append_term_records(records, term, factors->p, factors->alfa, factors->count);
    if (!append_records(s, term, records, size_limit, ending)) return ending;
    s.earlier.emplace(std::move(n), EarlierTerm{term, records});
    arith::sumdiv(s.n, factors->p, factors->alfa, &factors->count, s.n);
  }
}

}  // namespace generate
