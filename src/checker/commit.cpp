#include "checker/commit.h"

#include <new>

#include "checker/logs.h"

namespace checker {

Committed commit_audit(const std::string& file_name, const FileAudit& audit, HeldReport& held, AuditReport& report,
                       bool write_back, std::size_t limit) {
  settle(file_name, audit, limit);
  if (!write_back || audit.read != FileAudit::Read::walked || !audit.outcome->write_back()) {
    if (!held.show(report)) end_at_unwritable_log(kCheckLog);
    return Committed::as_audited;
  }

  // Run with the file locked and its bytes found unchanged, the repaired
  // copy on disk under its temporary name: the lines of the repair go out,
  // and the check log to disk, before the rename makes the repair visible.
  bool log_failed = false;
  bool out_of_memory = false;
  auto show_and_sync = [&] {
    try {
      log_failed = !held.show(report) || !sync_check_log();
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
      return false;
    }
    return !log_failed;
  };
  switch (checker::write_back(file_name, audit, show_and_sync)) {
    case host::ReplaceResult::replaced:
      return Committed::as_audited;
    case host::ReplaceResult::changed:
      held.show_changed(report);
      return Committed::changed;
    case host::ReplaceResult::failed:
      break;
  }
  if (out_of_memory) end_out_of_memory(file_name);
  if (log_failed) end_at_unwritable_log(kCheckLog);
  // The findings were made all the same: they are shown and logged, and
  // the run ends with the file as it was.
  if (!held.show(report)) end_at_unwritable_log(kCheckLog);
  end_at_unwritable(file_name);
}

}  // namespace checker
