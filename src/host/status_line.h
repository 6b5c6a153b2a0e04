// One line of progress on standard error, rewritten in place. It is shown
// only when standard error is a terminal, and redrawn at most ten times a
// second however often it changes, so that nothing of it reaches a file or a
// pipe and a fast run does not spend its time on the screen.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace host {

class StatusLine {
 public:
  StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // The text the line shows from now on; drawn now unless the line was drawn
  // less than a tenth of a second ago.
  void show(const std::string& text);

  // Takes the line off the screen, so that a message can follow on a line
  // of its own; the next show() draws again at once.
  void clear();

 private:
  bool terminal_;
  std::size_t drawn_ = 0;  // characters of the line on the screen
  bool ever_drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace host
