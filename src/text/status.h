// Where a sequence stands, as the keepers' tables say it: still open, ended
// at a prime, a cycle itself (perfect, amicable, sociable), entering a cycle,
// merged into another sequence of the table, or a file that needs repair or
// was cut short. What the table, and any picture of a sequence, shows.
#pragma once

#include <string>

#include "text/dump.h"
#include "text/number.h"

namespace text {

struct SequenceStatus {
  enum class Kind {
    open,           // the last term not factored, or the file ends before 1 or a repeat
    ends_at_prime,  // the last term is the prime `other`, whose successor is 1
    perfect,        // the start is its own successor
    amicable,       // the start and `other` are each other's successors
    sociable,       // the start comes back after `period` terms, more than 2
    enters_cycle,   // term `at` is the first of a cycle of `period` terms whose smallest is `other`
    merged,         // term `at` is the first one shared with the sequence of the start `other`
    needs_repair,   // seqaudit would repair the file at term `at`, or stop there with records after it
    cut_short,      // the file ends inside a record or a word; `at` the term where it is cut
  };
  Kind kind = Kind::open;
  Number other;
  int at = -1;
  int period = 0;  // of a cycle: 1 perfect, 2 amicable, more sociable
};

// The status of a sequence from its dump alone: every kind but merged. A
// dump without lines is of a file that needs repair at term 0.
SequenceStatus sequence_status(const Dump& dump);

// The status of a sequence whose term `at` is the first it shares with the
// sequence of the start `into`, another of the table: a merge says more than
// the sequence's own end, unless the sequence is a cycle itself, meets the
// other only in the cycle it enters, or its file needs repair.
SequenceStatus merged_status(const SequenceStatus& own, const Number& into, int at);

// "open", "ends at prime 59", "perfect", "amicable with 284", "sociable,
// period 5", "enters cycle of 1184 at 3", "merged into 138 at 7", "needs
// repair at term 9", "cut short at term 12".
std::string format_status(const SequenceStatus& status);

// The kind as one word of the JSON form: "open", "ends_at_prime", ...
const char* kind_name(SequenceStatus::Kind kind);

}  // namespace text
