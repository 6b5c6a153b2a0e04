// The work on one sequence file, in the steps that seqgen takes for a new
// file, for one file to extend and for each of many: the file begun or read
// and taken up, its terms computed, the file written, and what is said about
// it on the way.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "generate/outside_factoring.h"
#include "generate/sequence.h"
#include "generate/term_factoring.h"
#include "seqgen/console.h"
#include "seqgen/request.h"

namespace seqgen {

struct FileJob {
  std::string path;       // the sequence file, as it is reached
  std::string shown;      // as messages name it
  bool replaces = false;  // an existing file is replaced, not a new one written
  std::string old_bytes;  // what an existing file held when it was read
  generate::Sequence sequence;
  int first = 0;          // the first term computed
  // The terms of a text that are new to the file: written even where
  // nothing is computed.
  bool new_terms = false;
  bool ended = false;     // the text's sequence ends already: nothing to compute
};

// A new file: the sequence from its start number; a START that is no start
// number is refused as a bad command line.
std::optional<FileJob> begin_new(const std::string& start, Talk& talk, int& status);

// A file to extend: a sequence file (named *.alq, in any case), read and
// taken up where seqaudit's walk of it ends, or a text of the sequence's
// lines, verified as seqload verifies it, whose terms become those of
// START.alq in the working directory and whose open last term is taken up
// from its known factors. None, with what was said and the exit status that
// goes with it, when there is nothing to compute: the file is refused, ends
// already, or covers the terms asked for.
std::optional<FileJob> begin_extension(const std::string& path, const std::string& shown, const Request& request,
                                       Talk& talk, int& status);

// What factors the terms of one job: the library's complete factoring with
// the effort of the request, and the factor command for the rests it takes.
class TermFactoring {
 public:
  TermFactoring(const Request& request, arith::StopCheck stop);
  generate::RestFactoring& rest() { return outside_ ? static_cast<generate::RestFactoring&>(*outside_) : library_; }
  arith::FactorWatch& watch() { return library_.watch(); }

 private:
  generate::LibraryFactoring library_;
  std::unique_ptr<generate::CommandFactoring> outside_;
};

enum class Finished {
  written,
  nothing_written,  // not one term was computed
  not_written,      // the file could not be written, or changed meanwhile
};

// Says why the computation of the job's terms ended when it ended early, and
// writes what was computed: a new file never over an existing one, an
// extended file only while it holds the bytes it was read with. A stop
// signal is the caller's to end by.
Finished finish(FileJob& job, const generate::Ending& ending, const Request& request, Talk& talk);

}  // namespace seqgen
