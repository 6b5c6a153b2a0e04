// The sequence file of a verified text: the records seqaudit needs to walk
// it, as seqgen writes them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arith.h"
#include "text/sequence_text.h"

namespace text {

struct SequenceRecords {
  std::vector<arith::uint> image;
  // The complete terms the records are of, from term 0.
  std::size_t terms = 0;
  // The text's last line, an open one settled (settle_rest): completed, or
  // still open with its known factors (those of the line and the primes
  // below 65536 of its rest) and its composite rest.
  TermLine last;
  // The last line stays open: it has no records and is not among the
  // terms, since the audit would stop at it with a missing factor on every
  // run.
  bool open = false;
};

// The records of `seq` (verified, without problems): for each complete term
// the records seqgen writes. An open last line is completed where the prime
// table and the probable-prime test complete it; otherwise it is left out of
// the records and given in `open`, so that the file audits clean and
// seqgen --extend of the text takes the term up from its known factors.
// Returns what keeps the records from making a file that seqaudit reads, or
// an empty text. A file of `limit` bytes or more is refused. The prime table
// must be loaded.
std::string sequence_records(const SequenceText& seq, std::size_t limit, SequenceRecords& records);

}  // namespace text
