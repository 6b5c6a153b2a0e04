/*
 * Loads sample texts and reshapes them by lines, to cut them short or change their layout.
 */
#include "support/text_support.h"

#include <algorithm>

namespace texttest {

std::string sample(const std::string& name) {
  return testsupport::read_file(std::string(SEQAUDIT_SOURCE_DIR) + "/tests/text/data/" + name);
}

std::vector<std::string> first_lines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines = lines_of(text);
  // The minimum keeps resize from adding empty lines to a short text.
  lines.resize(std::min(count, lines.size()));
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

std::string as_other_writers_write(const std::string& text) {
  std::string out;
  for (const std::string& line : lines_of(text)) {
    // "1.  220" becomes "1.", a tab, "220" and "\r\n". Something other than spaces must follow the
    // dot, or substr throws.
    std::size_t dot = line.find('.');
    std::size_t after = line.find_first_not_of(' ', dot + 1);
    out += line.substr(0, dot + 1) + "\t" + line.substr(after) + "\r\n";
  }
  return out;
}

}  // namespace texttest
