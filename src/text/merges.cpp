#include "text/merges.h"

#include <cstring>

namespace text {

namespace {

// The words of a big that hold its value: the length word and the limbs.
std::size_t words_of(const arith::word* n) { return 1 + static_cast<std::size_t>(arith::limb_count(n)); }

}  // namespace

void MergeSearch::add(const arith::word* start, const std::vector<TermLine>& lines) {
  const auto sequence = static_cast<std::uint32_t>(starts_.size());
  starts_.emplace_back();
  arith::UMOV(start, starts_.back().get());
  first_term_.push_back(sequence_terms_.size());
  for (const TermLine& line : lines) sequence_terms_.push_back(find_or_add(line.term.get(), sequence));
}

std::uint32_t MergeSearch::find_or_add(const arith::word* value, std::uint32_t sequence) {
  if (2 * (terms_.size() + 1) > slots_.size()) grow();
  const auto hash = static_cast<std::uint32_t>(hash_of(value));
  const std::size_t mask = slots_.size() - 1;
  const std::size_t words = words_of(value);
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.term == 0) {
      terms_.push_back(Term{values_.size(), sequence});
      values_.insert(values_.end(), value, value + words);
      slot = Slot{hash, static_cast<std::uint32_t>(terms_.size())};
      return slot.term - 1;
    }
    if (slot.hash != hash) continue;
    Term& t = terms_[slot.term - 1];
    if (values_[t.value] != value[0] || std::memcmp(&values_[t.value], value, words * sizeof(arith::word)) != 0)
      continue;
    if (compare(starts_[sequence], starts_[t.owner]) < 0) t.owner = sequence;
    return slot.term - 1;
  }
}

void MergeSearch::grow() {
  std::vector<Slot> old(slots_.empty() ? 512 : 2 * slots_.size());
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.term == 0) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].term != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::vector<std::optional<Merge>> MergeSearch::merges() const {
  std::vector<std::optional<Merge>> found(starts_.size());
  for (std::size_t s = 0; s < starts_.size(); ++s) {
    const std::size_t end = s + 1 < starts_.size() ? first_term_[s + 1] : sequence_terms_.size();
    // The owner of each term has the smallest start of all that reach it,
    // so the smallest start this one meets owns some term of it, and the
    // first term it owns is the first that it reaches.
    std::optional<Merge>& m = found[s];
    for (std::size_t i = first_term_[s]; i < end; ++i) {
      const std::uint32_t owner = terms_[sequence_terms_[i]].owner;
      const Number& best = m ? starts_[m->into] : starts_[s];
      if (compare(starts_[owner], best) >= 0) continue;
      m = Merge{owner, static_cast<int>(i - first_term_[s])};
    }
  }
  return found;
}

}  // namespace text
