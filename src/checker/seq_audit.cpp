/*
 * Audits one sequence file in stages that pass a FileAudit along: audit_in_memory loads and walks
 * the file without writing, settle ends the program if the reading failed, and write_back puts the
 * repaired bytes in place. The stages can be called apart, so that a caller may do its own work
 * between them; audit_file runs them in order, and seq_audit does so with the console and check
 * log as its report. settle has to come before any use of the outcome, which exists only for a
 * walked file.
 */
#include "checker/seq_audit.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <string>

#include "audit/sequence_files.h"
#include "audit/sequence_image.h"
#include "audit/start_number.h"
#include "checker/audit_report.h"
#include "host/console.h"
#include "host/fatal.h"
#include "host/files.h"

namespace checker {

namespace {

FileAudit read_and_walk(const std::string& file_name, Report& report, std::size_t limit, TermObserver* observer,
                        const std::string& path) {
  FileAudit audit;
  arith::big start;
  // The start number comes from the base name of file_name, even when the bytes are read from
  // `path`. On failure audit.read keeps its initial value, skipped, and the outcome stays empty.
  if (!start_number(base_name(file_name), start)) {
    report.finding(Finding{FindingKind::not_a_start_number, 0});
    return audit;
  }

  SequenceImage image;
  switch (image.load(path.empty() ? file_name : path, limit)) {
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
  // The image ends with this function, so both byte strings are taken out of it now; without a
  // repair to write they stay empty.
  if (audit.outcome->write_back()) {
    audit.repaired = image.bytes();
    audit.read_bytes = image.loaded_bytes();
  }
  return audit;
}

}  // namespace

FileAudit audit_in_memory(const std::string& file_name, Report& report, std::size_t limit,
                          TermObserver* observer, const std::string& path) {
  try {
    return read_and_walk(file_name, report, limit, observer, path);
  } catch (const std::bad_alloc&) {
    // What the walk held is gone with the stack; what it reported stays
    // reported, in whole lines.
    FileAudit audit;
    audit.read = FileAudit::Read::out_of_memory;
    return audit;
  }
}

void end_at_unwritable(const std::string& file_name) {
  std::printf("\nCouldn't write %s\n", printable_name(file_name).c_str());
  host::fatal_exit(1);
}

void end_out_of_memory(const std::string& file_name) {
  std::printf("\nOut of memory while auditing %s\n", printable_name(file_name).c_str());
  host::fatal_exit(1);
}

// Comes back only for skipped and walked. The failure cases have no break because each of them
// ends the program.
void settle(const std::string& file_name, const FileAudit& audit, std::size_t limit) {
  const std::string shown = printable_name(file_name);
  switch (audit.read) {
    case FileAudit::Read::skipped:
      return;
    case FileAudit::Read::out_of_memory:
      end_out_of_memory(file_name);
    case FileAudit::Read::cannot_open:
      std::printf("\nCouldn't open %s\n", shown.c_str());
      host::fatal_exit(1);
    case FileAudit::Read::too_large:
      std::printf("Error: %s\n", too_large_text(shown, limit, "audit").c_str());
      // The hint is given only under the format's own limit; under the lifted one the option it
      // names is already in force.
      if (limit == audit_size_limit(false)) {
        // Standard output keeps its message as it always was; the file that
        // ended the run, and the way to audit it, are told on standard error.
        struct stat st;
        // The size is asked for afresh, by name in the working directory; if that fails, the text
        // falls back to the limit itself.
        const std::string size = ::stat(file_name.c_str(), &st) == 0 ? std::to_string(st.st_size) : "64000 or more";
        std::fprintf(stderr, "seqaudit: %s is %s bytes; --no-size-limit audits files up to %zu MiB\n",
                     shown.c_str(), size.c_str(), audit_size_limit(true) >> 20);
      }
      host::fatal_exit(1);
    case FileAudit::Read::walked:
      break;
  }
}

// Needs an audit whose outcome says to write back: otherwise `repaired` and `read_bytes` are both
// empty and describe no repair.
host::ReplaceResult write_back(const std::string& file_name, const FileAudit& audit,
                               const std::function<bool()>& before_rename) {
  return host::replace_if_unchanged(file_name, audit.read_bytes, audit.repaired, before_rename);
}

std::optional<WalkOutcome> audit_file(const std::string& file_name, Report& report, bool write_back,
                                      TermObserver* observer) {
  const std::size_t limit = audit_size_limit(false);
  FileAudit audit = audit_in_memory(file_name, report, limit, observer);
  settle(file_name, audit, limit);
  // A skipped file has no outcome, so its presence is tested before it is asked about a repair.
  if (write_back && audit.outcome && audit.outcome->write_back()) {
    switch (checker::write_back(file_name, audit)) {
      case host::ReplaceResult::replaced:
        break;
      case host::ReplaceResult::changed: {
        // At the term the closing line shows: the one walked last.
        const WalkEnd end = audit.outcome->end;
        // After these two ends the index stands one past the last term walked: index 8 puts the
        // finding at term 7. After any other end the index is that of the term itself, and 8 stays
        // 8.
        const bool past = end == WalkEnd::records_done || end == WalkEnd::reached_one;
        report.finding(Finding{FindingKind::file_changed, audit.outcome->index - (past ? 1 : 0)});
        break;
      }
      case host::ReplaceResult::failed:
        end_at_unwritable(file_name);
    }
  }
  return audit.outcome;
}

void seq_audit(const char* fileName) {
  AuditReport report(fileName, host::stdout_is_terminal());
  audit_file(fileName, report);
}

}  // namespace checker
