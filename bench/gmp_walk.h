// The audit's walk over one sequence file with GMP doing the arithmetic, for
// measuring seqaudit against: the same records judged in the same order, the
// same repairs and messages, computed as one writes it on GMP (a remainder by
// a word-sized product of primes answers for all of them, mpz_powm for the
// Fermat test, the divisor sum built up as the factors are found). The
// image, the logs and the console are seqaudit's own, so that the two
// programs differ in the arithmetic only.
#pragma once

#include <gmp.h>

#include <string>

#include "checker/progress.h"
#include "checker/sequence_image.h"

namespace gmpaudit {

// Walks `image` from the start number `start` (at least 2), repairing it,
// logging and showing every finding; returns whether it is to be written
// back. Needs the prime table loaded.
bool walk(checker::SequenceImage& image, const std::string& name, const mpz_t start,
          checker::Progress& progress);

}  // namespace gmpaudit
