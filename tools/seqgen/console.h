// seqgen's console: what is said about each file, the user's request to
// stop, the progress line on standard error, and the messages in whole
// lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "arith.h"

namespace seqgen {

// What is said about one file, in whole lines, each to standard output or,
// for what went wrong, to standard error. Among many files, a line that
// does not name the file itself begins with its name.
class Talk {
 public:
  enum class Stream { out, err };
  struct Line {
    Stream to;
    std::string text;  // whole lines
  };
  explicit Talk(std::string prefix = "") : prefix_(std::move(prefix)) {}
  // A line that names the file (or its directory) itself.
  void naming(const std::string& line, Stream to = Stream::out) { said.push_back({to, line + "\n"}); }
  // A line about the sequence.
  void about(const std::string& line, Stream to = Stream::out) { said.push_back({to, prefix_ + line + "\n"}); }
  // Lines that name what they are about themselves (seqaudit's findings).
  void lines(const std::string& text, Stream to) { said.push_back({to, text}); }
  std::vector<Line> said;

 private:
  std::string prefix_;
};

// ESC on the terminal, or one of the stop signals: asks the keyboard and
// the signals, on the one thread that may read the keyboard. Once made, the
// request stands.
bool poll_stop_request();

// Whether the request was made, as poll_stop_request last found it; safe
// on every thread.
bool stop_requested();

// The progress line shows `text` from now on (drawn at most ten times a
// second, and only when standard error is a terminal).
void show_progress(const std::string& text);

// Takes the progress line off the screen.
void clear_progress();

// Prints what was said at once, each line on its stream, the progress line
// taken away first; what several threads print never mixes.
void print(const Talk& talk);
// The same for whole lines on standard output.
void print_lines(const std::string& lines);

// The progress of the one term being factored: its index and size, then
// what the factoring method reports.
void show_term(int term, const arith::word* n);
void show_method(const char* line);
void show_factoring(void*, const arith::FactorProgress& now);

}  // namespace seqgen
