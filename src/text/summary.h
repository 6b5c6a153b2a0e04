// The table that sequence trackers keep: one row per sequence, describing
// its last term.
#pragma once

#include <string>
#include <vector>

#include "text/merges.h"
#include "text/term_line.h"

namespace text {

struct SummaryRow {
  std::string start;
  int index = 0;        // of the last term
  int digits = 0;       // of the last term
  std::string factors;  // "2 * 3^2 * 709 * C205"
  std::string guide;
  int cls = 0;
  bool driver = false;
  // The sequence of the table that this one runs into, by its start, and
  // the index of this one's first term that it reaches; empty for none.
  std::string merged_into;
  int merged_at = 0;
};

// The row of a sequence from its start number and its last line. The
// unfactored rest of an open line is written C and its digit count; a
// factor of over 20 digits is written P and its digit count.
SummaryRow summary_row(const std::string& start, const TermLine& last);

// Notes in the rows, one row per sequence in the order added, which of them
// run into another one of them.
void note_merges(const MergeSearch& search, std::vector<SummaryRow>& rows);

// Aligned columns, the last two only where a row has them:
//   "   252    15. sz   2 59               guide 1      class  0          merged into 138 at 10"
//   "   564    89. sz  14 2 * 3 * 7 * C12  guide 2 * 3  class -1  driver"
std::string format_table(const std::vector<SummaryRow>& rows);

// Tab-separated values with a header line; the column `merged` holds
// "START:INDEX" or nothing.
std::string format_tsv(const std::vector<SummaryRow>& rows);

}  // namespace text
