/*
 * Walks the records of a term by their header words and rewrites the headers for a new index.
 */
#include "generate/term_records.h"

#include "audit/sequence_file.h"

namespace generate {

text::Number number_of(const arith::word* n) {
  text::Number v;
  arith::UMOV(n, v.get());
  return v;
}

std::vector<std::size_t> record_starts(const std::vector<arith::uint>& words) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < words.size();) {
    starts.push_back(at);
    const arith::uint limbs = static_cast<arith::uint>(audit::header_limbs(words[at]));
    // A header with 3 limbs at 0 puts the next record at 4. With 0 limbs the following word holds
    // the count: 5 there puts it at 7.
    at += limbs != 0 ? 1 + limbs : (at + 1 < words.size() ? 2 + words[at + 1] : 1);
  }
  return starts;
}

std::vector<arith::uint> retagged(std::vector<arith::uint> records, int term) {
  // The limb count is kept, so the starts found beforehand stay right.
  for (std::size_t at : record_starts(records))
    records[at] = audit::record_header(term, audit::header_limbs(records[at]));
  return records;
}

}  // namespace generate
