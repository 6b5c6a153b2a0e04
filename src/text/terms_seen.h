// The terms of a sequence read so far, for the first term that repeats one:
// each term held once, as its factors in a few words, so that a text of
// millions of lines costs tens of bytes a line, never its lines.
#pragma once

#include <cstdint>
#include <vector>

#include "text/term_line.h"

namespace text {

class TermsSeen {
 public:
  // The index of the term before that equals `term`, with its factors;
  // -1 when none does. The match is exact: a hash only finds where to look.
  int find(const Number& term, std::vector<PrimePower>& factors) const;
  // The term of the next line, whose factors are the whole term's; its
  // index is the number of terms added before it.
  void add(const TermLine& line);

 private:
  void factors_of(std::size_t k, std::vector<PrimePower>& factors) const;
  void grow();

  std::vector<std::uint64_t> hashes_;  // of each term
  std::vector<std::uint32_t> starts_;  // where each term's factors begin in words_
  // Per factor its words as a Number holds them (header, then limbs), then
  // its exponent.
  std::vector<arith::word> words_;
  std::vector<std::uint32_t> slots_;  // open addressing: a term's index + 1, 0 empty
};

}  // namespace text
