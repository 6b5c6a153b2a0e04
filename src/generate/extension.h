// Taking up a sequence file where it ends: the file walked as seqaudit
// walks it, and continued from the term after its last with records. A file
// whose last term is open (the records of its known primes at its end, the
// rest of it not found) is taken up at that term, its known primes divided
// out before the rest is factored and its records written anew with the
// others. A file that needs repair is not taken up: what seqaudit would find
// in it is said instead.
#pragma once

#include <string>

#include "arith.h"
#include "generate/sequence.h"

namespace generate {

enum class TakeUpEnd {
  take_up,         // `sequence` goes on from its term `sequence.next`
  needs_repair,    // `findings` holds the lines seqaudit's check log would get
  cycle,           // term `term` is term `earlier` again
  reached_one,     // term `term` is 1
  term_too_large,  // term `term` reaches 2^780
};

struct TakeUp {
  TakeUpEnd end = TakeUpEnd::take_up;
  Sequence sequence;
  std::string findings;
  int term = 0;
  int earlier = -1;
};

// The sequence of the file of `start` that holds `bytes` (whole words),
// named `base` in the findings' lines. The prime table must have been read.
TakeUp take_up(const std::string& bytes, const arith::word* start, const std::string& base);

}  // namespace generate
