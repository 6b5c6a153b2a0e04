// The table that sequence trackers keep: one row per sequence, describing
// its last term and where the sequence stands.
#pragma once

#include <string>
#include <vector>

#include "text/dump.h"
#include "text/merges.h"
#include "text/status.h"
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
  SequenceStatus status;
};

// The row of a sequence from its start number and its last line, with the
// status `open`. The unfactored rest of an open line is written C and its
// digit count; a factor of over 20 digits is written P and its digit count.
SummaryRow summary_row(const std::string& start, const TermLine& last);

// The row of a sequence from its dump: its last line and its own status. A
// dump without lines (a file that needs repair at term 0) gives the row of
// term 0 as the prime table and the probable-prime test factor it. The
// prime table must be loaded.
SummaryRow summary_row(const arith::word* start, const Dump& dump);

// Notes in the rows, one row per sequence in the order added to `search`,
// which of them run into another one of them (merged_status).
void note_merges(const MergeSearch& search, std::vector<SummaryRow>& rows);

// The rows in numerical order of their starts; rows of one start keep their
// order.
void order_by_start(std::vector<SummaryRow>& rows);

// Aligned columns, the driver's and the status's last:
//   "   252    15. sz   2 59               guide 1      class  0          merged into 138 at 10"
//   "   564    89. sz  14 2 * 3 * 7 * C12  guide 2 * 3  class -1  driver  open"
std::string format_table(const std::vector<SummaryRow>& rows);

// Tab-separated values with the header line
// "start index digits factors guide class driver status".
std::string format_tsv(const std::vector<SummaryRow>& rows);

// A JSON array of one object per row, one a line, with the members of the
// TSV columns and the status's parts: "kind" (kind_name), and where the
// kind has them "with" (the prime, start or smallest term it names), "at"
// and "period". Numbers above 2^53 are written as strings, which every
// reader takes whole; "driver" is true or false.
std::string format_json(const std::vector<SummaryRow>& rows);

}  // namespace text
