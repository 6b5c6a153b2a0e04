// How a verified text stands to the sequence file of the same start number:
// the file is walked as the audit walks it, and every term the walk covers is
// held against the text's line of that index. A keeper replaces the file by
// the text only where the text says all the file says and more.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "text/sequence_text.h"

namespace text {

enum class Standing {
  goes_further,  // agrees on every term the file covers and has more
  covered,       // agrees, but the file covers as much or more
  disagrees,     // a term, or a stored factor, that the text does not have
};

struct Agreement {
  Standing standing;
  // disagrees: the first term where the two differ; otherwise the last term
  // the file's walk covers.
  int term;
};

// A term as the file's walk found it.
struct FileTerm {
  Number term;
  std::vector<Number> stored;  // the factors the file holds records of
  std::vector<Number> known;   // every factor the walk found
  bool open = false;           // the walk stopped at it, not factoring it
};

// The agreement taken line by line, as the lines of a verified text come
// (read_sequence_text's sink): what it holds is the file's walk, never the
// text. The prime table must be loaded.
class FileAgreement {
 public:
  // `file` the bytes of the sequence file of `start`, the text's term 0.
  FileAgreement(const Number& start, const std::string& file);
  // The next line of the text, from term 0; `number` where it stands in the text.
  void take(const TermLine& line, int number);
  // Once every line is taken.
  Agreement result() const;
  // Where the first line that disagrees stands in the text.
  int disagreeing_line() const { return disagreeing_line_; }

 private:
  std::vector<FileTerm> walked_;
  int first_wrong_ = std::numeric_limits<int>::max();
  int lines_ = 0;
  int disagrees_at_ = -1;
  int disagreeing_line_ = 0;
  TermLine last_;  // on the term where the walk stopped, the text may know more
};

// `seq` verified without problems; `file` the bytes of the sequence file
// of its line 0's term. The prime table must be loaded.
Agreement compare_with_file(const SequenceText& seq, const std::string& file);

}  // namespace text
