#include "seqaudit/progress.h"

#include <cstdio>

namespace seqaudit {

std::string Progress::line() const { return start_ + ":" + std::to_string(shown_); }

void Progress::draw() {
  const std::string now = line();
  std::string text = "\r" + now;
  // Blanks over the digits of a longer term shown before.
  if (now.size() < drawn_) text += std::string(drawn_ - now.size(), ' ') + "\r" + now;
  drawn_ = now.size();
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void Progress::term(int u) {
  if (terminal_ && drawn_ > 0 && u == shown_) return;
  shown_ = u;
  if (terminal_) draw();
}

void Progress::message(const std::string& text) {
  if (terminal_) {
    // The live line already shows the start number and the term; the
    // message completes it, and the live line starts again below.
    std::fputs((text + line()).c_str(), stdout);
    std::fflush(stdout);
    drawn_ = line().size();
  } else {
    std::fputs((line() + text).c_str(), stdout);
  }
}

void Progress::finish() {
  std::fputs(terminal_ ? "\n" : (line() + "\n").c_str(), stdout);
  std::fflush(stdout);
  drawn_ = 0;
}

}  // namespace seqaudit
