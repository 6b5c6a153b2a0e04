#include "checker/seq_audit.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "checker/audit_report.h"
#include "checker/sequence_files.h"
#include "checker/sequence_image.h"
#include "checker/start_number.h"
#include "host/console.h"
#include "host/fatal.h"
#include "host/files.h"

namespace checker {

FileAudit audit_in_memory(const std::string& file_name, Report& report, std::size_t limit,
                          TermObserver* observer) {
  FileAudit audit;
  arith::big start;
  if (!start_number(base_name(file_name), start)) {
    report.finding(Finding{FindingKind::not_a_start_number, 0});
    return audit;
  }

  SequenceImage image;
  switch (image.load(file_name, limit)) {
    case SequenceImage::Load::cannot_open:
      audit.read = FileAudit::Read::cannot_open;
      return audit;
    case SequenceImage::Load::too_large:
      audit.read = FileAudit::Read::too_large;
      return audit;
    case SequenceImage::Load::ok:
      break;
  }

  audit.read = FileAudit::Read::walked;
  audit.outcome = walk(image, start, report, observer);
  if (audit.outcome->write_back()) audit.repaired = image.bytes();
  return audit;
}

void settle(const std::string& file_name, const FileAudit& audit, bool write_back, std::size_t limit) {
  const std::string shown = printable_name(file_name);
  switch (audit.read) {
    case FileAudit::Read::skipped:
      return;
    case FileAudit::Read::cannot_open:
      std::printf("\nCouldn't open %s\n", shown.c_str());
      host::fatal_exit(1);
    case FileAudit::Read::too_large:
      std::printf("Error: %s\n", too_large_text(shown, limit, "audit").c_str());
      if (limit == audit_size_limit(false)) {
        // Standard output keeps its message as it always was; the file that
        // ended the run, and the way to audit it, are told on standard error.
        struct stat st;
        const std::string size = ::stat(file_name.c_str(), &st) == 0 ? std::to_string(st.st_size) : "64000 or more";
        std::fprintf(stderr, "seqaudit: %s is %s bytes; --no-size-limit audits files up to %zu MiB\n",
                     shown.c_str(), size.c_str(), audit_size_limit(true) >> 20);
      }
      host::fatal_exit(1);
    case FileAudit::Read::walked:
      break;
  }
  if (write_back && audit.outcome->write_back() && !host::write_file_atomically(file_name, audit.repaired, false)) {
    std::printf("\nCouldn't write %s\n", shown.c_str());
    host::fatal_exit(1);
  }
}

std::optional<WalkOutcome> audit_file(const std::string& file_name, Report& report, bool write_back,
                                      TermObserver* observer) {
  const std::size_t limit = audit_size_limit(false);
  FileAudit audit = audit_in_memory(file_name, report, limit, observer);
  settle(file_name, audit, write_back, limit);
  return audit.outcome;
}

void seq_audit(const char* fileName) {
  AuditReport report(fileName, host::stdout_is_terminal());
  audit_file(fileName, report);
}

}  // namespace checker
