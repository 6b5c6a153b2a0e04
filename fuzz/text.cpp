// Fuzz target: sequences as text from arbitrary bytes.
//
// Reading any bytes must end with lines and problems, never a crash or a
// hang; every problem names a line of the input. A text read without
// problems, written out in the one layout this system writes, must read back
// without problems into the same lines, whose text is the same again; its
// records must be made without harm.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audit/sequence_file.h"
#include "fuzz_support.h"
#include "text/sequence_records.h"
#include "text/sequence_text.h"

namespace {

using fuzzsupport::require;

std::string written(const text::SequenceText& seq) {
  std::string s;
  for (const text::TermLine& line : seq.lines) s += text::format_term_line(line);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const text::SequenceText seq = text::read_sequence_text(bytes);
  std::size_t line_ends = 0;
  for (char c : bytes) line_ends += c == '\n' ? 1 : 0;
  for (const text::Problem& p : seq.problems) {
    require(p.line >= 1 && static_cast<std::size_t>(p.line) <= line_ends + 1, "problem outside the text");
    require(!p.what.empty(), "a problem without words");
  }
  if (!seq.problems.empty()) return 0;
  require(!seq.lines.empty(), "no problem and no line");

  const std::string text = written(seq);
  const text::SequenceText again = text::read_sequence_text(text);
  if (!again.problems.empty()) fuzzsupport::finding("the written text does not read back: " + again.problems[0].what);
  require(again.lines.size() == seq.lines.size() && again.open == seq.open, "the written text reads otherwise");
  require(written(again) == text, "the written text is written otherwise");

  arith::fill_primetable();
  text::SequenceRecords records;
  text::sequence_records(seq, audit::audit_size_limit(true), records);
  return 0;
}
