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
#include "seqgen/request.h"

namespace seqgen {

// What is said about one file, in whole lines. Among many files, a line that
// does not name the file itself begins with its name.
class Talk {
 public:
  explicit Talk(std::string prefix = "") : prefix_(std::move(prefix)) {}
  // A line that names the file (or its directory) itself.
  void naming(const std::string& line) { text += line + "\n"; }
  // A line about the sequence.
  void about(const std::string& line) { text += prefix_ + line + "\n"; }
  std::string text;

 private:
  std::string prefix_;
};

struct FileJob {
  std::string path;       // as the file is reached
  std::string shown;      // as messages name it
  bool extend = false;    // an existing file is continued, not a new one written
  std::string old_bytes;  // what an existing file held when it was read
  generate::Sequence sequence;
  int first = 0;          // the first term computed
};

// A new file: the sequence from its start number; a START that is no start
// number is refused as a bad command line.
std::optional<FileJob> begin_new(const std::string& start, Talk& talk, int& status);

// A file to extend, read and taken up where seqaudit's walk of it ends.
// None, with what was said and the exit status that goes with it, when there
// is nothing to compute: the file is refused, ends already, or covers the
// terms asked for.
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
