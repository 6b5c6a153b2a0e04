// A sequence file as text: the terms the file covers, each with its complete
// factorisation (every term the audit's walk reaches, and after them the
// terms that need no record, as seqgen writes none for them), then, when the
// next term is not completely factored, that term as an open line: the
// factors known of it and the rest written C and its digit count. The text
// thus holds what the file holds and no more, so that seqload of it writes
// the file again. The file is only read: the walk works on an image of it
// whose repairs go nowhere.
#pragma once

#include <string>
#include <vector>

#include "arith.h"
#include "audit/sequence_image.h"
#include "text/term_line.h"

namespace text {

struct Dump {
  // The lines up to the last term that is right.
  std::vector<TermLine> lines;
  bool open = false;  // the last line is open
  // Lines for standard error, each ending in "\n": what the file needs
  // repaired, as seqaudit words it, and how the text ends when that is
  // worth saying (a cycle, a term too large).
  std::vector<std::string> messages;
  // The file needs repair: a record that is wrong, or a term that cannot be
  // completed while the file goes on beyond it.
  bool faulty = false;
  // The first term at which seqaudit would repair the file (a prime below
  // 65536 inserted included) or stop with records after it; -1 for none.
  int repair_at = -1;
  // The file ends inside a record or a word, as a copy or a write cut short
  // leaves it.
  bool cut_short = false;
  // The text ends at a prime, whose successor is 1.
  bool reached_one = false;
  // The index of the last line when its term repeats an earlier one, and of
  // the term it repeats; both -1 when no term repeats.
  int cycle_at = -1;
  int cycle_of = -1;
};

// Walks `image` (loaded, read position at its start) from `start`, and on
// past its last record for as long as a term factors completely by trial
// division and the probable-prime test and needs no record. Stops at 1, at a
// term seen before, at a term of 2^780 or more, before a term past the
// records that would need one, or at the first term that is not completely
// factored. `name` is the file's base name, quoted in the messages. The
// prime table must be loaded.
Dump dump_sequence(audit::SequenceImage& image, const arith::word* start, const std::string& name);

}  // namespace text
