// The audit's walk over one sequence file with GMP doing the arithmetic, for
// measuring seqaudit against: the same records judged in the same order, the
// same repairs and findings, computed as one writes it on GMP (a remainder
// by a word-sized product of primes answers for all of them, mpz_powm for
// the Fermat test, the divisor sum built up as the factors are found). The
// image and the report are seqaudit's own, so that the two programs differ
// in the arithmetic only.
#pragma once

#include <gmp.h>

#include "audit/report.h"
#include "audit/sequence_image.h"

namespace gmpaudit {

// Walks `image` from the start number `start` (at least 2), repairing it and
// reporting progress and every finding to `report`; returns whether the
// image is to be written back. Needs the prime table loaded.
bool walk(audit::SequenceImage& image, const mpz_t start, audit::Report& report);

}  // namespace gmpaudit
