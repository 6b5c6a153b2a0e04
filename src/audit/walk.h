// The walk over one sequence file's image: the sequence is rebuilt from its
// start number, every stored factor is judged against its term, wrong records
// are removed and missing factors below 65536 inserted. The walk owns its
// working numbers, so walks over different images may run on several threads
// at once; the prime table must be filled before the first one begins.
#pragma once

#include "arith.h"
#include "audit/report.h"
#include "audit/sequence_image.h"

namespace audit {

// 1 when 101^(n-1) mod n is 1, else 0; 1 for n = 1. Only meaningful for n
// without prime factors below 256.
int primtest_Fermat(const arith::word* n);

// 1 when n is 1, the end of a sequence.
int last_term(const arith::word* n);

enum class WalkEnd {
  records_done,    // the read position reached the end of the image
  reached_one,     // the sequence ended: the last term walked was prime
  missing_factor,  // a term's factorisation could not be completed
  term_too_large,  // a term reached 2^780
};

struct WalkOutcome {
  WalkEnd end;
  // For records_done and reached_one the term after the last one walked, not
  // examined; otherwise the term at which the walk stopped. `index` is its
  // term index.
  arith::big term;
  int index;
  // Records removed or inserted.
  int repairs;

  // Whether the repaired image is to replace the file. After a missing
  // factor it is not: the repairs up to it may be sound, but every later
  // term would be computed from an incomplete factorisation.
  bool write_back() const { return repairs > 0 && end != WalkEnd::missing_factor; }
};

// Walks `image` (read position at its start) from the start number `start`
// (at least 2): repairs the image, reports progress and every finding to
// `report` (begin and end included), and gives each term whose factorisation
// it completed to `observer` when there is one.
WalkOutcome walk(SequenceImage& image, const arith::word* start, Report& report,
                 TermObserver* observer = nullptr);

}  // namespace audit
