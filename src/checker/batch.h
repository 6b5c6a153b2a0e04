// The run as a whole: the directories in order, in each the prime table,
// the directory lock, the leftovers of killed runs, then every sequence
// file with its run-log line.
#pragma once

#include "checker/run_options.h"

namespace checker {

// Audits what the options ask for; returns the exit status of a run that
// was not ended early.
int run_batch(const RunOptions& options);

}  // namespace checker
