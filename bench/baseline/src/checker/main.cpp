// seqaudit: audits and repairs every sequence file of the working directory.
#include <string>
#include <vector>

#include "arith.h"
#include "checker/logs.h"
#include "checker/seq_audit.h"
#include "checker/sequence_files.h"

int main() {
  arith::read_primetable();
  // The list is taken whole before any file is rewritten, so a directory
  // that changes under the walk cannot make a file be visited twice or not
  // at all.
  const std::vector<std::string> files = checker::sequence_files(".");
  for (const std::string& file : files) {
    checker::log_visit(file);
    checker::seq_audit(file.c_str());
  }
  return 0;
}
