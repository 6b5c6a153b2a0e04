// How a verified text stands to the sequence file of the same start number:
// the file is walked as the audit walks it, and every term the walk covers is
// held against the text's line of that index. A keeper replaces the file by
// the text only where the text says all the file says and more.
#pragma once

#include <string>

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

// `seq` verified without problems; `file` the bytes of the sequence file
// of its line 0's term. The prime table must be loaded.
Agreement compare_with_file(const SequenceText& seq, const std::string& file);

}  // namespace text
