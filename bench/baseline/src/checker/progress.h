// The console view of one file's walk. Every repair is one line: the start
// number, a colon, the term index, the message. When the walk ends, a line of
// the start number, a colon and the last term index closes the file. On a
// terminal the closing line is visible throughout, showing the term being
// examined and rewritten in place as each term begins; anywhere else only the
// finished lines are written, so that the output can be compared and logged.
#pragma once

#include <string>
#include <utility>

namespace checker {

class Progress {
 public:
  Progress(std::string start, bool terminal) : start_(std::move(start)), terminal_(terminal) {}

  // The walk begins term `u`.
  void term(int u);
  // A message about the current term, beginning with a blank and ending in
  // "\n".
  void message(const std::string& text);
  // The walk of the file is over.
  void finish();

 private:
  std::string line() const;

  std::string start_;
  bool terminal_;
  int shown_ = 0;
};

}  // namespace checker
