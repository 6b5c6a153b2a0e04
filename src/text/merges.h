// Sequences of a collection that run into one another: from a term they
// share on, two aliquot sequences are the same sequence, and the trackers
// list the one of the larger start as merged into the other. Every term of
// the table is kept once, by value, in one hash table, so that the search
// costs a look-up per term whatever the number of sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "arith.h"
#include "text/term_line.h"

namespace text {

struct Merge {
  std::size_t into = 0;  // the sequence it runs into, as numbered by `add`
  int at = 0;            // the index of its own first term that one reaches
};

class MergeSearch {
 public:
  // The next sequence, numbered from 0 on: its start number and its lines,
  // consecutive from index 0 (an open last line counts: its term is known).
  void add(const arith::word* start, const std::vector<TermLine>& lines);

  // For each sequence, in the order added, whether it shares a term with a
  // sequence of a smaller start, and if so with which: among those it
  // meets, the one of the smallest start. That one may in turn be merged
  // into another; a sequence is not merged into one of the same start.
  std::vector<std::optional<Merge>> merges() const;

 private:
  struct Term {
    std::size_t value;    // where its words begin in values_
    std::uint32_t owner;  // the sequence of the smallest start that reaches it
  };
  // The hash beside the term, so that a probe reads the term and its value
  // only where the hashes agree.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t term = 0;  // 0 for an empty slot, else a terms_ position + 1
  };

  std::uint32_t find_or_add(const arith::word* value, std::uint32_t sequence);
  void grow();

  std::vector<Number> starts_;
  std::vector<std::size_t> first_term_;  // of each sequence, in sequence_terms_
  std::vector<std::uint32_t> sequence_terms_;  // terms_ positions, sequence after sequence
  std::vector<arith::word> values_;  // each distinct term as a big holds it, word 0 first
  std::vector<Term> terms_;
  std::vector<Slot> slots_;
};

}  // namespace text
