// primegen: writes the prime table file "primetab.bin" (the 6542 primes below
// 65536) in the working directory, where seqaudit looks for it first.
#include "arith.h"
#include "host/command_line.h"
#include "host/library_environment.h"
#include "host/program.h"

namespace {

const char kUsage[] =
    "Usage: primegen\n"
    "Writes primetab.bin, the table of the 6542 primes below 65536 that seqaudit\n"
    "and seqgen read, into the working directory.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  host::start_program("primegen");
  arith::set_environment(host::library_environment());
  const host::CommandLine line = host::standard_command_line(argc, argv, {}, "primegen", kUsage);
  if (!line.operands.empty())
    host::refuse_command_line("primegen", "unexpected argument '" + line.operands[0] + "'", kUsage);
  arith::generate_primetable(arith::kPrimeCount);
  return host::checked_exit_status(0);
}
