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

// The same records made line by line, as the lines of a text are verified
// (read_sequence_text's sink): what it holds is the records, never more
// than `limit` bytes of them, and the last line.
class RecordsBuilder {
 public:
  explicit RecordsBuilder(std::size_t limit) : limit_(limit) {}
  // The next line of the text, `open` when it is the last and open.
  void add(const TermLine& line, bool open);
  // What sequence_records returns, once the last line is added.
  std::string finish(SequenceRecords& records);

 private:
  void append(const TermLine& line);

  std::size_t limit_;
  std::vector<arith::uint> image_;
  // The words of the records beyond the limit, counted but not kept: the
  // file is refused, and its size said.
  std::size_t words_dropped_ = 0;
  int last_with_records_ = -1;
  std::string refused_;  // the first term tag that cannot be written
  std::size_t lines_ = 0;
  TermLine last_;
  bool open_ = false;
};

}  // namespace text
