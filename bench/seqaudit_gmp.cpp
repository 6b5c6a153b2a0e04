// seqaudit_gmp: seqaudit with GMP doing the walk's arithmetic, the peer that
// bench_audit measures seqaudit against. Same files, same order, same
// console output, logs and written files, same ends of the run.
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arith.h"
#include "checker/logs.h"
#include "checker/sequence_files.h"
#include "checker/start_number.h"
#include "gmp_walk.h"
#include "host/console.h"
#include "host/fatal.h"
#include "host/files.h"

namespace {

void audit(const std::string& file_name) {
  const std::string name = checker::base_name(file_name);
  const std::string shown = checker::printable_name(file_name);
  if (!checker::is_start_number(name)) {
    std::printf("%s: not a start number, file skipped\n", shown.c_str());
    checker::log_finding(checker::printable_name(name) + ":0 Not a start number, file skipped\n");
    return;
  }
  checker::SequenceImage image;
  const checker::SequenceImage::Load loaded = image.load(file_name);
  if (loaded != checker::SequenceImage::Load::ok) {
    if (loaded == checker::SequenceImage::Load::too_large) {
      std::printf("Error: buffer too small\n");
    } else {
      std::printf("\nCouldn't open %s\n", shown.c_str());
    }
    host::fatal_exit(1);
  }

  mpz_t start;
  mpz_init_set_str(start, name.c_str(), 10);
  char* text = mpz_get_str(nullptr, 10, start);
  checker::Progress progress(text, host::stdout_is_terminal());
  std::free(text);
  const bool repaired = gmpaudit::walk(image, name, start, progress);
  mpz_clear(start);
  if (repaired && !host::write_file_atomically(file_name, image.bytes(), false)) {
    std::printf("\nCouldn't write %s\n", shown.c_str());
    host::fatal_exit(1);
  }
}

}  // namespace

int main() {
  arith::read_primetable();
  for (const std::string& file : checker::sequence_files(".")) {
    checker::log_visit(file);
    audit(file);
  }
  return 0;
}
