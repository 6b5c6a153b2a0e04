// The records of the terms of a sequence being written: those of a term, a
// term met again given the records of its first time, and whether the file
// can take them.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "arith.h"
#include "text/number.h"

namespace generate {

// A term met before, with the records it was given then.
struct EarlierTerm {
  int index;
  std::vector<arith::uint> records;
};
using EarlierTerms = std::map<text::Number, EarlierTerm, text::NumberLess>;

text::Number number_of(const arith::word* n);

// Where each record of `words` (whole records, or a malformed last one)
// begins.
std::vector<std::size_t> record_starts(const std::vector<arith::uint>& words);

// The records of a term met again, tagged for its new index.
std::vector<arith::uint> retagged(std::vector<arith::uint> records, int term);

}  // namespace generate
