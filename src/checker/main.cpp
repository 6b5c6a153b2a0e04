// seqaudit [OPTIONS] [DIR...]: audits and repairs every sequence file of each
// DIR, or of the working directory.
#include "arith.h"
#include "checker/batch.h"
#include "checker/run_options.h"
#include "host/library_environment.h"
#include "host/program.h"

int main(int argc, char** argv) {
  host::start_program("seqaudit");
  arith::set_environment(host::library_environment());
  return host::checked_exit_status(checker::run_batch(checker::run_options(argc, argv)));
}
