// seqaudit_gmp: seqaudit with GMP doing the walk's arithmetic, the peer that
// bench_audit measures seqaudit against. Same files, same order, same
// console output, logs and written files, same ends of the run.
#include <gmp.h>

#include <cstdio>
#include <string>

#include "arith.h"
#include "audit/sequence_files.h"
#include "audit/start_number.h"
#include "seqaudit/audit_report.h"
#include "seqaudit/logs.h"
#include "gmp_bridge.h"
#include "gmp_walk.h"
#include "host/console.h"
#include "host/directory.h"
#include "host/fatal.h"
#include "host/file_replacement.h"
#include "binding/library_environment.h"
#include "host/program.h"
#include "seqaudit/run_end.h"

namespace {

// Being noreturn, it lets the callers go on after a failure check without a return of their own.
[[noreturn]] void end_run(const std::string& message) {
  std::fputs(message.c_str(), stdout);
  host::fatal_exit(1);
}

// Audits one file: the start number comes from its name, the image from its contents, and the walk
// reports its findings through `report`. A name that is no start number is a finding and the run
// goes on with the next file; a file that can't be opened or is too large ends the whole run.
void audit_on_gmp(const std::string& file_name, seqaudit::Logs& logs) {
  seqaudit::AuditReport report(file_name, host::stdout_is_terminal(), logs);
  const std::string shown = audit::printable_name(file_name);
  arith::big start_words;
  if (!audit::start_number(audit::base_name(file_name), start_words)) {
    report.finding(audit::Finding{audit::FindingKind::not_a_start_number, 0});
    return;
  }
  audit::SequenceImage image;
  const audit::SequenceImage::Load loaded = image.load(file_name);
  if (loaded == audit::SequenceImage::Load::cannot_open) end_run("\nCouldn't open " + shown + "\n");
  if (loaded == audit::SequenceImage::Load::too_large) end_run("Error: " + audit::too_large_text(shown, 2 * audit::kImageWords, "audit") + "\n");

  mpz_t start;
  mpz_init(start);
  bench::to_mpz(start_words, start);
  const bool repaired = gmpaudit::walk(image, start, report);
  mpz_clear(start);
  // The file's check-log lines in one write, as seqaudit writes them.
  if (!logs.write_findings()) end_run("\nCouldn't write " + std::string(seqaudit::kCheckLog) + "\n");
  // The file is replaced only when the walk returns true, with the bytes of the image that was
  // handed to it, and only after the findings are written: if the log fails, the file is left as
  // it was.
  if (repaired && !host::write_file_atomically(file_name, image.bytes(), false))
    end_run("\nCouldn't write " + shown + "\n");
}

}  // namespace

int main() {
  arith::set_environment(binding::library_environment());
  arith::read_primetable();
  const auto files = audit::sequence_files(".");
  if (!files) end_run("\nCouldn't read the directory .\n");
  const host::Directory here = host::Directory::working();
  seqaudit::Logs logs;
  logs.enter(here);
  // close is inside the try as well, so a RunEnded from it gives the same exit status as one from
  // an audit.
  try {
    for (const std::string& file : *files) {
      logs.log_visit(file);
      audit_on_gmp(file, logs);
    }
    logs.close();
  } catch (const seqaudit::RunEnded&) {
    return host::checked_exit_status(1);
  }
  return 0;
}
