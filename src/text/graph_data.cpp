/*
 * Writes sequence graphs as compact JSON, nested arrays whose fields are known by position alone,
 * so a reader depends on their order. Each graph is its start, its digit counts packed into a
 * string by encoded_digits, its driver stretches and its marks.
 */
#include "text/graph_data.h"

namespace text {

namespace {

// Less one for the terminating null.
constexpr int kAlphabetSize = sizeof kDigitAlphabet - 1;

// The labels hold digits, letters, blanks and "^*,:"; anything else that a
// JSON string cannot hold as it stands is escaped all the same.
std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '/') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string encoded_digits(const std::vector<std::uint8_t>& digits) {
  std::string out;
  int before = 0;
  for (std::uint8_t d : digits) {
    const int difference = d - before;
    // Folds the sign into the low bit, so small steps either way get small codes: 0, -1, 1, -2, 2
    // become 0, 1, 2, 3, 4.
    const int folded = difference >= 0 ? 2 * difference : -2 * difference - 1;
    if (folded < kAlphabetSize) {
      out += kDigitAlphabet[folded];
    } else {
      // A step too large for one character is written as the value itself, not the difference, in
      // two base-kAlphabetSize characters after the underscore.
      out += '_';
      out += kDigitAlphabet[d / kAlphabetSize];
      out += kDigitAlphabet[d % kAlphabetSize];
    }
    before = d;
  }
  return out;
}

std::string graphs_json(const std::vector<SequenceGraph>& graphs) {
  std::string out = "[";
  for (std::size_t g = 0; g < graphs.size(); ++g) {
    const SequenceGraph& graph = graphs[g];
    if (g > 0) out += ",\n";
    out += '[';
    out += json_string(graph.start);
    out += ',';
    out += json_string(encoded_digits(graph.digits));
    out += ",[";
    for (std::size_t i = 0; i < graph.drivers.size(); ++i) {
      const DriverStretch& d = graph.drivers[i];
      if (i > 0) out += ',';
      out += '[';
      out += std::to_string(d.first);
      out += ',';
      out += std::to_string(d.last);
      out += ',';
      out += json_string(d.guide);
      out += ']';
    }
    // Empty lists still keep their place: a graph without stretches or marks ends in ,[],[]].
    out += "],[";
    for (std::size_t i = 0; i < graph.marks.size(); ++i) {
      const GraphMark& m = graph.marks[i];
      if (i > 0) out += ',';
      out += m.kind == GraphMark::Kind::open_end ? "[1," : "[0,";
      out += std::to_string(m.index);
      out += ',';
      out += json_string(m.label);
      out += ']';
    }
    out += "]]";
  }
  return out + "]";
}

}  // namespace text
