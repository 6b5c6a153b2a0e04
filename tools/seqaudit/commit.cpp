#include "seqaudit/commit.h"

#include <cstdio>
#include <new>

#include "audit/sequence_files.h"
#include "audit/sequence_image.h"
#include "host/file_status.h"
#include "seqaudit/run_end.h"

namespace seqaudit {
using audit::FileAudit;
using audit::audit_size_limit;
using audit::printable_name;
using audit::too_large_text;

namespace {

// Ends the run with its message when the file could not be read, was too
// large or could not be held in memory.
void settle(const host::Directory& dir, const std::string& file_name, const FileAudit& audit, std::size_t limit) {
  const std::string shown = printable_name(file_name);
  switch (audit.read) {
    case FileAudit::Read::skipped:
    case FileAudit::Read::walked:
      return;
    case FileAudit::Read::out_of_memory:
      end_out_of_memory(file_name);
    case FileAudit::Read::cannot_open:
      std::printf("\nCouldn't open %s\n", shown.c_str());
      throw RunEnded{};
    case FileAudit::Read::too_large:
      std::printf("Error: %s\n", too_large_text(shown, limit, "audit").c_str());
      if (limit == audit_size_limit(false)) {
        // Standard output keeps its message as it always was; the file that
        // ended the run, and the way to audit it, are told on standard error.
        const auto bytes = host::entry_size(dir, file_name);
        const std::string size = bytes ? std::to_string(*bytes) : "64000 or more";
        std::fprintf(stderr, "seqaudit: %s is %s bytes; --no-size-limit audits files up to %zu MiB\n",
                     shown.c_str(), size.c_str(), audit_size_limit(true) >> 20);
      }
      throw RunEnded{};
  }
}

}  // namespace

Committed commit_audit(const host::Directory& dir, const std::string& file_name, const FileAudit& audit,
                       HeldReport& held, AuditReport& report, Logs& logs, bool write_back, std::size_t limit) {
  settle(dir, file_name, audit, limit);
  if (!write_back || audit.read != FileAudit::Read::walked || !audit.outcome->write_back()) {
    if (!held.show(report)) end_at_unwritable(kCheckLog);
    return Committed::as_audited;
  }

  // Run with the file locked and its bytes found unchanged, the repaired
  // copy on disk under its temporary name: the lines of the repair go out,
  // and the check log to disk, before the rename makes the repair visible.
  bool log_failed = false;
  bool out_of_memory = false;
  auto show_and_sync = [&] {
    try {
      log_failed = !held.show(report) || !logs.sync_check_log();
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
      return false;
    }
    return !log_failed;
  };
  switch (audit::write_back(dir, file_name, audit, show_and_sync)) {
    case host::ReplaceResult::replaced:
      return Committed::as_audited;
    case host::ReplaceResult::changed:
      held.show_changed(report);
      return Committed::changed;
    case host::ReplaceResult::failed:
      break;
  }
  if (out_of_memory) end_out_of_memory(file_name);
  if (log_failed) end_at_unwritable(kCheckLog);
  // The findings were made all the same: they are shown and logged, and
  // the run ends with the file as it was.
  if (!held.show(report)) end_at_unwritable(kCheckLog);
  end_at_unwritable(file_name);
}

}  // namespace seqaudit
