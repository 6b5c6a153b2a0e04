/*
 * Remembers terms as factor lists packed into one word array and finds a repeated one through a
 * hash table. hashes_ and starts_ run in parallel by term index and only ever grow; slots_ can be
 * rebuilt from hashes_ alone.
 */
#include "text/terms_seen.h"

#include "text/line_check.h"

namespace text {

void TermsSeen::factors_of(std::size_t k, std::vector<PrimePower>& factors) const {
  factors.clear();
  // The last term has no following start, so its factors run to the end of words_.
  const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : words_.size();
  for (std::size_t at = starts_[k]; at < end;) {
    PrimePower f;
    const int count = arith::limb_count(&words_[at]) + 1;
    for (int i = 0; i < count; ++i) f.prime.get()[i] = words_[at + static_cast<std::size_t>(i)];
    at += static_cast<std::size_t>(count);
    f.exponent = words_[at++];
    factors.push_back(f);
  }
}

int TermsSeen::find(const Number& term, std::vector<PrimePower>& factors) const {
  if (slots_.empty()) return -1;
  const std::uint64_t hash = hash_of(term.get());
  // The mask works as a modulus because the slot count is a power of two: 1024, then doubled.
  const std::size_t mask = slots_.size() - 1;
  arith::big product;
  for (std::size_t s = hash & mask; slots_[s] != 0; s = (s + 1) & mask) {
    const std::size_t k = slots_[s] - 1;
    if (hashes_[k] != hash) continue;
    factors_of(k, factors);
    // The factors are multiplied out, so two terms with equal hashes are not confused. `factors`
    // is overwritten by each try, even when the result is -1.
    if (product_within(factors, term.get(), product) && arith::UCMP(product, term.get()) == 0)
      return static_cast<int>(k);
  }
  return -1;
}

void TermsSeen::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t k = 0; k < hashes_.size(); ++k) {
    std::size_t s = hashes_[k] & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = static_cast<std::uint32_t>(k + 1);
  }
  slots_.swap(slots);
}

void TermsSeen::add(const TermLine& line) {
  starts_.push_back(static_cast<std::uint32_t>(words_.size()));
  for (const PrimePower& f : line.factors) {
    const int count = arith::limb_count(f.prime.get()) + 1;
    words_.insert(words_.end(), f.prime.get(), f.prime.get() + count);
    words_.push_back(static_cast<arith::word>(f.exponent));
  }
  hashes_.push_back(hash_of(line.term.get()));
  // Half the slots at most are taken, so that a look-up ends soon.
  if (2 * hashes_.size() > slots_.size()) {
    // grow enters all of hashes_, the new term included, so entering it again below would give it
    // two slots. The 513th term is the first to outgrow 1024 slots.
    grow();
    return;
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = hashes_.back() & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = static_cast<std::uint32_t>(hashes_.size());
}

}  // namespace text
