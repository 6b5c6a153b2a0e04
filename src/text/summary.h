// The table that sequence trackers keep: one row per sequence, describing
// its last term.
#pragma once

#include <string>
#include <vector>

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
};

// The row of a sequence from its start number and its last line. The
// unfactored rest of an open line is written C and its digit count; a
// factor of over 20 digits is written P and its digit count.
SummaryRow summary_row(const std::string& start, const TermLine& last);

// Aligned columns:
//   "   276  2122. sz 211 2 * 3^2 * 7 * 19 * 709 * C205  guide 2 * 3^2  class  1  driver"
std::string format_table(const std::vector<SummaryRow>& rows);

// Tab-separated values with a header line.
std::string format_tsv(const std::vector<SummaryRow>& rows);

}  // namespace text
