// A sequence being written: its file's words so far, the term it has come
// to, and the computation of its terms until it has as many as asked or
// something ends it earlier.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arith.h"
#include "generate/term_factoring.h"
#include "generate/term_records.h"
#include "text/line_check.h"

namespace generate {

struct Sequence {
  std::vector<arith::uint> image;  // the file's words so far
  int next = 0;                    // the index of the next term
  arith::big n;                    // that term
  int last_with_records = -1;      // the index of the last term with records
  text::FactorList known;          // primes of that term the file holds already
  int first_open = -1;             // the index of that term when it is open
  EarlierTerms earlier;            // every term before `next`
};

// The sequence of `start` from its term 0, nothing written yet.
Sequence new_sequence(const arith::word* start);

// Why the computation ended; the fields after `kind` that it names are set.
enum class EndKind {
  covered,         // it has the terms asked for
  reached_one,     // term `term` is 1
  cycle,           // term `term` is term `earlier` again; its records are written
  term_too_large,  // term `term` reaches 2^780
  not_factored,    // term `term` (of `digits` digits) was not factored in the time
  refused,         // term `term` (of `digits` digits) was not factored, for `why`
  tag_span,        // terms `from` to `term` - 1 need no record, more than the tags span
  file_too_large,  // the records of term `term` would take the file to the size limit
  stopped,         // the user asked to stop at term `term`
};

struct Ending {
  EndKind kind = EndKind::covered;
  int term = 0;
  int earlier = -1;
  int digits = 0;
  int from = 0;
  std::string why;
};

// Told of each term as its factoring begins.
class TermProgress {
 public:
  virtual ~TermProgress() = default;
  virtual void begun(int term, const arith::word* n) = 0;
};

// Computes terms of `s` until it has `terms` of them or something ends it
// earlier. `stop` is asked before each term; a file that seqaudit is to
// read stays below `size_limit` bytes. The terms finished are in `s` and
// its image whatever the end.
Ending continue_sequence(Sequence& s, int terms, std::size_t size_limit, RestFactoring& rest,
                         const arith::StopCheck& stop, TermProgress* progress = nullptr);

// The decimal digits of n.
int digits_of(const arith::word* n);

}  // namespace generate
