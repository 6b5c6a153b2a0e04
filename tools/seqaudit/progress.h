// The console view of one file's walk. Every repair is one line: the start
// number, a colon, the term index, the message. When the walk ends, a line of
// the start number, a colon and the last term index closes the file. On a
// terminal the closing line is visible throughout, showing the term being
// examined and rewritten in place as each term begins; anywhere else only the
// finished lines are written, so that the output can be compared and logged.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace seqaudit {

class Progress {
 public:
  Progress(std::string start, bool terminal) : start_(std::move(start)), terminal_(terminal) {}

  // The walk is at term `u`. Messages held until the end of a walk are
  // shown with their own terms, so `u` may also go back.
  void term(int u);
  // A message about the current term, beginning with a blank and ending in
  // "\n".
  void message(const std::string& text);
  // The walk of the file is over.
  void finish();

 private:
  std::string line() const;
  // On a terminal: the live line shows the current term from now on.
  void draw();

  std::string start_;
  bool terminal_;
  int shown_ = 0;
  std::size_t drawn_ = 0;  // characters of the live line on the screen; 0 when none is
};

}  // namespace seqaudit
