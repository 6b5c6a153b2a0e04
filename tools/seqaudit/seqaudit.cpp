// seqaudit [OPTIONS] [DIR...]: audits and repairs every sequence file of each
// DIR, or of the working directory.
#include <cstdio>

#include "arith.h"
#include "host/console.h"
#include "binding/library_environment.h"
#include "host/program.h"
#include "seqaudit/run.h"
#include "seqaudit/run_options.h"

int main(int argc, char** argv) {
  host::start_program("seqaudit");
  arith::set_environment(binding::library_environment());
  seqaudit::Run run(seqaudit::run_options(argc, argv));
  const int status = host::checked_exit_status(run.run());
  // Standard output is the record of the run, so the summary goes to the
  // terminal's standard error only, also when the run ended early.
  if (host::stderr_is_terminal()) std::fputs(run.summary().c_str(), stderr);
  return status;
}
