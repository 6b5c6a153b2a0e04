// seqaudit [OPTIONS] [DIR...]: audits and repairs every sequence file of each
// DIR, or of the working directory.
#include "checker/batch.h"
#include "checker/run_options.h"

int main(int argc, char** argv) { return checker::run_batch(checker::run_options(argc, argv)); }
