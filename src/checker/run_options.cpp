/*
 * Turns the command line into a RunOptions: the host parser matches the arguments against three
 * option rules, then the job count is worked out from what was given with it and the operands
 * become the directories.
 */
#include "checker/run_options.h"

#include <thread>

#include "host/command_line.h"

namespace checker {

namespace {

const char kUsage[] =
    "Usage: seqaudit [OPTIONS] [DIR...]\n"
    "Audits and repairs every sequence file (*.alq) of each DIR in turn, or of\n"
    "the working directory, logging each repair in the directory's checklog.txt.\n"
    "\n"
    "  -j, --jobs[=N]   audit N files at a time (N = 0 or left out: one per\n"
    "                   processor); output, logs and files are those of a run\n"
    "                   without -j\n"
    "  -n, --dry-run    print what a run would print, but write nothing; exit\n"
    "                   status 0 when nothing would be logged, 2 when something\n"
    "                   would, 1 when the run would end early\n"
    "      --no-size-limit\n"
    "                   also audit files of 64000 bytes or more (below 64 MiB)\n"
    "  -h, --help       show this help and exit\n"
    "      --version    show the version and exit\n";

using host::OptionRule;

// The library may answer 0 when it cannot tell the number of processors; that counts as 1, and
// larger answers are capped at kMaxJobs.
unsigned processors() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n < kMaxJobs ? n : kMaxJobs;
}

}  // namespace

RunOptions run_options(int argc, const char* const* argv) {
  const host::CommandLine line = host::standard_command_line(
      argc, argv,
      {{'j', "jobs", OptionRule::Value::optional_count},
       {'n', "dry-run", OptionRule::Value::none},
       {'\0', "no-size-limit", OptionRule::Value::none}},
      "seqaudit", kUsage);
  RunOptions options;
  options.dry_run = line.has("dry-run");
  options.no_size_limit = line.has("no-size-limit");
  // The last -j given decides; without one, options.jobs keeps its default.
  if (const host::GivenOption* jobs = line.last("jobs")) {
    options.jobs = processors();
    if (jobs->value) {
      std::optional<unsigned> n = host::parse_count(*jobs->value, kMaxJobs);
      // The dereference below relies on this refusal not returning.
      if (!n)
        host::refuse_command_line("seqaudit",
                                  "the number of jobs must be 0 to " + std::to_string(kMaxJobs) + ", not '" +
                                      *jobs->value + "'",
                                  kUsage);
      // A count of 0 leaves the processor count set above, as a bare -j does, while -j4 replaces
      // it with 4.
      if (*n > 0) options.jobs = *n;
    }
  }
  options.dirs = line.operands;
  return options;
}

}  // namespace checker
