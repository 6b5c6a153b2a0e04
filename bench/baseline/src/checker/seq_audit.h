// Verification and repair of one sequence file: the sequence is rebuilt from
// its start number, every stored factor is judged against its term, wrong
// records are removed, missing factors below 65536 are inserted, and the
// repaired file is written back.
#pragma once

#include <string>

#include "arith.h"
#include "checker/progress.h"
#include "checker/sequence_image.h"

namespace checker {

// 1 when 101^(n-1) mod n is 1, else 0; 1 for n = 1. Only meaningful for n
// without prime factors below 256.
int primtest_Fermat(const arith::word* n);

// 1 when n is 1, the end of a sequence.
int last_term(const arith::word* n);

// Audits the sequence file `fileName` of the working directory. Ends the
// program when the file cannot be read or written back, is too large, or a
// log line cannot be written.
void seq_audit(const char* fileName);

// The walk over an image already loaded: `name` is the base name quoted in
// the check log, `start` the start number (at least 2). Repairs the image,
// logs and shows each finding, and returns whether the image is to be
// written back.
bool walk(SequenceImage& image, const std::string& name, const arith::word* start, Progress& progress);

}  // namespace checker
