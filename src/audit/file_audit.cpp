/*
 * Audits a file in memory and touches the disk again only when write_back is called. The name must
 * parse as a start number before anything is loaded; the walk then works on the loaded image, and
 * its result travels in a FileAudit. That carries both old and new bytes, so the replacement can
 * be refused if the file has changed since.
 */
#include "audit/file_audit.h"

#include <new>

#include "audit/sequence_files.h"
#include "audit/sequence_image.h"
#include "audit/start_number.h"

namespace audit {

namespace {

FileAudit read_and_walk(const host::Directory& dir, const std::string& file_name, Report& report,
                        std::size_t limit, TermObserver* observer) {
  FileAudit audit;
  arith::big start;
  if (!start_number(base_name(file_name), start)) {
    // Returns with read still at skipped, its default; the term index is 0 because no walk began.
    report.finding(Finding{FindingKind::not_a_start_number, 0});
    return audit;
  }

  SequenceImage image;
  switch (image.load(dir, file_name, limit)) {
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
  // Without a repair both strings stay empty, so write_back needs an audit whose outcome asks for
  // it.
  if (audit.outcome->write_back()) {
    audit.repaired = image.bytes();
    audit.read_bytes = image.loaded_bytes();
  }
  return audit;
}

}  // namespace

FileAudit audit_in_memory(const host::Directory& dir, const std::string& file_name, Report& report,
                          std::size_t limit, TermObserver* observer) {
  try {
    return read_and_walk(dir, file_name, report, limit, observer);
  } catch (const std::bad_alloc&) {
    // What the walk held is gone with the stack; what it reported stays
    // reported, in whole lines.
    FileAudit audit;
    // The outcome stays empty here, so check read before using it.
    audit.read = FileAudit::Read::out_of_memory;
    return audit;
  }
}

host::ReplaceResult write_back(const host::Directory& dir, const std::string& file_name, const FileAudit& audit,
                               const std::function<bool()>& before_rename) {
  return host::replace_if_unchanged(dir, file_name, audit.read_bytes, audit.repaired, before_rename);
}

}  // namespace audit
