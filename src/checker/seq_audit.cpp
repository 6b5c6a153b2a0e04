#include "checker/seq_audit.h"

#include <cstdio>

#include "checker/audit_report.h"
#include "checker/sequence_files.h"
#include "checker/sequence_image.h"
#include "checker/start_number.h"
#include "host/console.h"
#include "host/fatal.h"
#include "host/files.h"

namespace checker {

std::optional<WalkOutcome> audit_file(const std::string& file_name, Report& report, bool write_back,
                                      TermObserver* observer) {
  const std::string name = base_name(file_name);
  const std::string shown = printable_name(file_name);
  if (!is_start_number(name)) {
    report.finding(Finding{FindingKind::not_a_start_number, 0});
    return std::nullopt;
  }

  SequenceImage image;
  switch (image.load(file_name)) {
    case SequenceImage::Load::cannot_open:
      std::printf("\nCouldn't open %s\n", shown.c_str());
      host::fatal_exit(1);
    case SequenceImage::Load::too_large:
      std::printf("Error: buffer too small\n");
      host::fatal_exit(1);
    case SequenceImage::Load::ok:
      break;
  }

  arith::big start;
  arith::string_to_number(name.c_str(), 10, start);
  const WalkOutcome outcome = walk(image, start, report, observer);
  if (write_back && outcome.write_back() && !host::write_file_atomically(file_name, image.bytes(), false)) {
    std::printf("\nCouldn't write %s\n", shown.c_str());
    host::fatal_exit(1);
  }
  return outcome;
}

void seq_audit(const char* fileName) {
  AuditReport report(fileName, host::stdout_is_terminal());
  audit_file(fileName, report);
}

}  // namespace checker
