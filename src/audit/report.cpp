#include "audit/report.h"

#include "audit/sequence_files.h"

namespace audit {

namespace {

std::string decimal(const arith::word* x) {
  arith::text_buffer text;
  return arith::number_to_string(x, 10, text);
}

// The message of a finding, as the console or as the check log words it.
std::string message(const Finding& finding, bool for_log) {
  switch (finding.kind) {
    case FindingKind::not_dividing:
      return " Factor which doesn't divide removed\n";
    case FindingKind::doubly_represented:
      if (!for_log) return " Doubly represented factor removed\n";
      return " Doubly represented factor (" + decimal(finding.factor) + ") removed\n";
    // Shown with its value on the console as well: unlike a second copy,
    // its removal changes the factorisation the file gave, and with it
    // every later term.
    case FindingKind::composite:
      return " Composite factor removed (" + decimal(finding.factor) + ")\n";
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
  return {};
}

}  // namespace

bool quotes_factor(FindingKind kind) {
  return kind == FindingKind::doubly_represented || kind == FindingKind::composite;
}

std::string console_text(const Finding& finding) { return message(finding, false); }

std::string log_line(const std::string& name, const Finding& finding) {
  return printable_name(name) + ":" + std::to_string(finding.term) + message(finding, true);
}

}  // namespace audit
