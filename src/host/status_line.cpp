/*
 * Rewrites one terminal line by returning to its start and writing over it; the length last drawn
 * tells both show() and clear() how much to blank.
 */
#include "status_line.h"

#include <unistd.h>

#include <cstdio>

namespace host {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

void put(const std::string& s) {
  std::fputs(s.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

StatusLine::StatusLine() : terminal_(isatty(STDERR_FILENO) == 1) {}

void StatusLine::show(const std::string& text) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // A text that comes too soon is dropped, not kept for later.
  if (ever_drawn_ && now - last_ < kRedrawInterval) return;
  std::string line(1, '\r');
  line += text;
  // Blanks over what a longer line before left.
  if (text.size() < drawn_) line.append(drawn_ - text.size(), ' ');
  put(line);
  drawn_ = text.size();
  ever_drawn_ = true;
  last_ = now;
}

void StatusLine::clear() {
  if (drawn_ > 0) {
    // Two more for the returns: 5 characters drawn give a return, 5 blanks and a return.
    std::string blank(drawn_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    put(blank);
  }
  drawn_ = 0;
  ever_drawn_ = false;
}

}  // namespace host
