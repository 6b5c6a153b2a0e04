// The sequence file of a verified text: the records seqaudit needs to walk
// it, as seqgen writes them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arith.h"
#include "text/sequence_text.h"

namespace text {

// Appends the records of `seq` (verified, without problems) to `image`:
// for each complete term the records seqgen writes, for an open last term
// every known factor above 256 and every prime from 257 to 65521 of the rest
// that the line leaves out. The audit then divides all of them out and is
// left with the unknown rest: a probable prime completes the term, a
// composite without a factor below 65536 stops the audit there with nothing
// to repair; and a factor that took hours to find is not lost.
// Returns what keeps the records from making a file that seqaudit reads, or
// an empty text. A file of `limit` bytes or more is refused.
std::string sequence_records(const SequenceText& seq, std::size_t limit, std::vector<arith::uint>& image);

}  // namespace text
