#include "checker/progress.h"

#include <cstdio>

namespace checker {

std::string Progress::line() const { return start_ + ":" + std::to_string(shown_); }

void Progress::term(int u) {
  shown_ = u;
  if (!terminal_) return;
  std::fputc('\r', stdout);
  std::fputs(line().c_str(), stdout);
  std::fflush(stdout);
}

void Progress::message(const std::string& text) {
  if (terminal_) {
    // The live line already shows the start number and the term; the
    // message completes it, and the live line starts again below.
    std::fputs((text + line()).c_str(), stdout);
    std::fflush(stdout);
  } else {
    std::fputs((line() + text).c_str(), stdout);
  }
}

void Progress::finish() {
  std::fputs(terminal_ ? "\n" : (line() + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace checker
