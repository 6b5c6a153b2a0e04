// The sequence file of a verified text: the records seqaudit needs to walk
// it, as seqgen writes them.
#pragma once

#include <string>
#include <vector>

#include "arith.h"
#include "text/sequence_text.h"

namespace text {

// Appends the records of `seq` (verified, without problems) to `image`:
// for each complete term the records seqgen writes, for an open last term
// its known factors above 65536 (the audit finds the smaller ones itself,
// and a factor that took hours to find must not be lost). Returns what keeps
// the records from making a file that seqaudit reads, or an empty text.
// `size_limit` false lets the file grow beyond seqaudit's 32000 words.
std::string sequence_records(const SequenceText& seq, bool size_limit, std::vector<arith::uint>& image);

}  // namespace text
