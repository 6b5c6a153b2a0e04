// primegen: writes the prime table file "primetab.bin" (the 6542 primes below
// 65536) in the working directory, where seqaudit looks for it first.
#include "arith.h"
#include "host/command_line.h"
#include "binding/library_environment.h"
#include "host/program.h"

namespace {

const char kHead[] =
    "Usage: primegen\n"
    "Writes primetab.bin, the table of the 6542 primes below 65536 that seqaudit\n"
    "reads, into the working directory.\n";

}  // namespace

int main(int argc, char** argv) {
  host::start_program("primegen");
  arith::set_environment(binding::library_environment());
  const std::string usage = host::usage_text(kHead, {});
  const host::CommandLine line = host::standard_command_line(argc, argv, {}, "primegen", usage);
  if (!line.operands.empty())
    host::refuse_command_line("primegen", "unexpected argument '" + line.operands[0] + "'", usage);
  arith::generate_primetable(arith::kPrimeCount);
  return host::checked_exit_status(0);
}
