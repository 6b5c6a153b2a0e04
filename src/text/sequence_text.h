// A whole sequence as text, read and verified line by line before anything
// is made of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "text/term_line.h"

namespace text {

// The largest text of a sequence read: far more than the text of any
// sequence whose file seqaudit reads.
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;

struct Problem {
  int line;  // 1 for the first line of the text
  std::string what;
};

// What the reading of a text found, apart from its lines.
struct TextReading {
  std::size_t terms = 0;  // the term lines up to the first that repeats an earlier one
  bool open = false;      // the last line is open
  // The index of the repeated term, the last of the terms, and of the term
  // it repeats; both -1 when no term repeats.
  int cycle_at = -1;
  int cycle_of = -1;
  std::size_t lines_read = 0;  // the term lines of the text, those after a cycle included
  // The first wrong line, where the reading stopped: nothing after it can be
  // checked against it. Empty when every line is right.
  std::vector<Problem> problems;
};

struct SequenceText : TextReading {
  // The term lines in order, up to the first term that repeats an earlier
  // one: the sequence goes round from there, and the text's lines after it
  // are verified but say nothing new.
  std::vector<TermLine> lines;
  std::vector<int> line_numbers;  // where each of `lines` stands in the text, from 1
};

// Where the lines of a text come from, one at a time: true with the next
// line (without its LF) in the argument, false after the last.
using LineSource = std::function<bool(std::string&)>;

// Lines end in LF, or CR LF; a last line may lack its end. A UTF-8 byte
// order mark before the first line and lines of blanks only are passed over.
// The index starts at 0 and goes up by one; every term after line 0 is
// sigma(previous) - previous; every line but the last is complete. The text
// is read as a stream and no further than its first wrong line; what the
// reading holds is the line before and the terms seen, never the text.
// Each term line as it is verified, up to the first that repeats an earlier
// term (given with that term's factors), with its number in the text and
// whether it is the text's last line and open: what a writer needs of a
// text, fed to it without the text ever being held.
using LineSink = std::function<void(const TermLine& line, int number, bool open)>;
TextReading read_sequence_text(const LineSource& source, const LineSink& sink);

// The lines kept, for what needs them all.
SequenceText read_sequence_text(const LineSource& source);
SequenceText read_sequence_text(const std::string& bytes);

// The term of the text's first line, as read_sequence_text reads it, without
// verifying anything: what names the sequence file of a text before the
// text's long verification. False when that line is not of the format.
bool first_term(const LineSource& source, Number& term);
bool first_term(const std::string& bytes, Number& term);

}  // namespace text
