// Factoring one term of a sequence: the primes the file holds already, then
// trial division by the prime table, then the composite rest, through a hook
// so that the rest can be handed to something other than the library's own
// factoring.
#pragma once

#include <string>

#include "arith.h"
#include "text/line_check.h"

namespace generate {

enum class TermEnd {
  complete,     // every prime found
  out_of_time,  // the time for the term ran out
  stopped,      // the user asked to stop
  refused,      // what factored the rest failed, or gave factors that do not check
};

struct TermOutcome {
  TermEnd end = TermEnd::complete;
  std::string why;  // refused: what was wrong, to follow "was not factored: "
};

// Factors the composite rest of a term: no prime of the table divides it.
class RestFactoring {
 public:
  virtual ~RestFactoring() = default;
  // Appends the primes of `rest` with their exponents to `f` and divides
  // them out of `rest`; complete leaves rest = 1. On any other end what was
  // appended stays valid and `rest` is the part not factored.
  virtual TermOutcome factor(arith::word* rest, text::FactorList& f) = 0;
};

// The library's complete factoring, each term under a fresh watch: the time
// of `watch.seconds` counts from the start of every term.
class LibraryFactoring : public RestFactoring {
 public:
  explicit LibraryFactoring(const arith::FactorWatch& watch) : watch_(watch) {}
  TermOutcome factor(arith::word* rest, text::FactorList& f) override;
  // The watch of the terms to come: a pool hands a term more threads when it
  // has fewer sequences left than jobs.
  arith::FactorWatch& watch() { return watch_; }

 private:
  arith::FactorWatch watch_;
};

// Factors the term n completely into `f`. The primes of `known` (each of
// which divides n) are divided out first, so that what the file already
// holds is not looked for again; then trial division by the table, which
// finds the small primes far faster than the curves; what is left over and
// composite goes to `rest`.
TermOutcome factor_term(const arith::word* n, RestFactoring& rest, text::FactorList& f,
                        const text::FactorList* known = nullptr);

}  // namespace generate
