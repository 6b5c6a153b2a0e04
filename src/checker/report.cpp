/*
 * Words each finding for its two destinations, the console and the check log, from one switch over
 * its kind. The texts named there carry their own line end and leading space or colon, so a caller
 * puts them straight behind what it has already written.
 */
#include "checker/report.h"

#include "checker/sequence_files.h"

namespace checker {

namespace {

// The message of a finding, as the console or as the check log words it.
std::string message(const Finding& finding, bool for_log) {
  switch (finding.kind) {
    case FindingKind::not_dividing:
      return " Factor which doesn't divide removed\n";
    case FindingKind::doubly_represented: {
      if (!for_log) return " Doubly represented factor removed\n";
      arith::text_buffer text;
      return std::string(" Doubly represented factor (") + arith::number_to_string(finding.factor, 10, text) +
             ") removed\n";
    }
    case FindingKind::malformed:
      return " Malformed record removed\n";
    case FindingKind::inserted:
      return " Factor inserted: " + std::to_string(finding.prime) + "\n";
    case FindingKind::missing_factor:
      return for_log ? " Missing factor > 2^16\n" : " Missing factor > 2^16 (file left as it was)\n";
    case FindingKind::term_too_large:
      return " Term too large\n";
    case FindingKind::not_a_start_number:
      return for_log ? " Not a start number, file skipped\n" : ": not a start number, file skipped\n";
    case FindingKind::file_changed:
      return " File changed during the audit (left as it was)\n";
  }
  // A kind without a case above gets an empty message, and log_line then returns a line without
  // its line end, so a new kind needs its case here.
  return {};
}

}  // namespace

std::string console_text(const Finding& finding) { return message(finding, false); }

// An inserted prime 3 at term 12 of 276.alq gives "276.alq:12 Factor inserted: 3" and a line end.
std::string log_line(const std::string& name, const Finding& finding) {
  return printable_name(name) + ":" + std::to_string(finding.term) + message(finding, true);
}

}  // namespace checker
