// What a walk tells the world. Every finding and all progress go through a
// Report, so that what is shown and logged is decided by whoever runs the
// walk (the console and the check log for seqaudit; a buffer, or nothing, for
// others); each term's factorisation goes to an optional TermObserver.
#pragma once

#include <string>

#include "arith.h"

namespace audit {

enum class FindingKind {
  not_dividing,        // a stored factor that does not divide its term: removed
  doubly_represented,  // a stored factor already divided out: removed
  composite,           // a stored factor above 2^16 that divides what is left of
                       // its term but fails the Fermat test: removed
  malformed,           // a record that holds no factor: removed
  inserted,            // a prime from 257 to 65521 missing from the file: inserted
  missing_factor,      // a composite part without a factor below 65536: the walk stops
  term_too_large,      // a term of 2^780 or more: the walk stops
  not_a_start_number,  // the file's base name names no sequence: not walked
  file_changed,        // another program rewrote the file during its audit: left as that program wrote it
};

struct Finding {
  FindingKind kind;
  int term;  // the term index; 0 for not_a_start_number
  // The factor (a big, valid during the call) where quotes_factor(kind);
  // else null.
  const arith::word* factor = nullptr;
  // inserted: the prime; else 0.
  arith::uint prime = 0;
};

// Whether a finding of this kind names the factor of its record.
bool quotes_factor(FindingKind kind);

// The text shown on the console after the start number and term index: it
// begins with a blank and ends in "\n". For not_a_start_number it follows the
// file name instead.
std::string console_text(const Finding& finding);

// The check-log line of a finding in the file with base name `name`, ending
// in "\n".
std::string log_line(const std::string& name, const Finding& finding);

class Report {
 public:
  virtual ~Report() = default;
  // The walk of a file begins; `start` is its start number in decimal.
  virtual void begin(const std::string& start) = 0;
  // The walk begins term `u`.
  virtual void term(int u) = 0;
  // Something was found. A removal is reported before the record leaves the
  // image, an insertion after the record is in it.
  virtual void finding(const Finding& finding) = 0;
  // The walk of the file is over.
  virtual void end() = 0;
};

// Where an entry of a term's factor list came from.
enum class FactorOrigin {
  small_prime,  // a prime below 256, found by trial division
  stored,       // a record of the file, accepted: below 2^16 a prime, above
                // it one that passed the Fermat test
  inserted,     // a prime from 257 to 65521 found by trial division
  last,         // the probable prime left over, which no record stands for
};

// One term with its complete factorisation: term = product of p[i]^alfa[i]
// over i < count, in the order small primes, stored factors, inserted primes,
// last factor. Valid only during the call.
struct TermFactors {
  int index;               // the term index, 0 for the start number
  const arith::word* term;
  const arith::big* p;
  const int* alfa;
  const FactorOrigin* origin;
  int count;
};

class TermObserver {
 public:
  virtual ~TermObserver() = default;
  // Called for every term whose factorisation the walk completed, before
  // the next term is computed from it.
  virtual void factored(const TermFactors& factors) = 0;
  // Called instead for the term at which the walk stops with a missing
  // factor, before that finding is reported: the factors found so far (every
  // prime below 65536 of the term and the stored factors it accepted), whose
  // product divides the term but is below it.
  virtual void unfactored(const TermFactors& /*known*/) {}
};

}  // namespace audit
