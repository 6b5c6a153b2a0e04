// The composite rest of a term handed to a command of the user's (an engine
// that factors on other machines, a work queue): the rest on its standard
// input and in the environment variable N, its factors read from what it
// prints, one per line or separated by blanks. Nothing it prints is taken on
// trust: each factor must divide the rest, their product must be the rest,
// and each must pass the library's strict primality test, or the term is not
// factored and what was wrong is said.
#pragma once

#include <string>

#include "arith.h"
#include "generate/term_factoring.h"
#include "text/line_check.h"

namespace generate {

// True only for a prime: the one test the factors of an outside command
// must pass.
bool strictly_prime(const arith::word* n);

// The factors that `printed` names for the composite `rest`, checked; on
// success they are appended to `f` with their exponents and `rest` is 1.
// Otherwise `why` of the refusal completes "the factor command for its
// C<digits> ..." ("printed 15, which does not divide it"), and `rest` and
// `f` are as they were.
TermOutcome take_printed_factors(const std::string& printed, arith::word* rest, text::FactorList& f);

// A rest of more than `above_digits` digits that is composite goes to
// `command`, run by /bin/sh -c within the seconds of `library`'s watch and
// stopped by its stop check; every other rest goes to `library`.
class CommandFactoring : public RestFactoring {
 public:
  CommandFactoring(std::string command, int above_digits, LibraryFactoring& library)
      : command_(std::move(command)), above_digits_(above_digits), library_(library) {}
  TermOutcome factor(arith::word* rest, text::FactorList& f) override;

 private:
  std::string command_;
  int above_digits_;
  LibraryFactoring& library_;
};

}  // namespace generate
