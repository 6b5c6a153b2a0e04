// What the graph of a sequence shows, apart from how it is drawn: the digits
// of each term against its index, the stretches where the guide is a driver,
// and the points worth a mark (where the sequence enters a cycle or runs into
// another sequence of the table, and its open end). Small enough to keep for
// every sequence of a large table at once: a byte a term.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/dump.h"
#include "text/status.h"

namespace text {

// Terms first to last (indexes), each with the same guide, a driver.
struct DriverStretch {
  int first = 0;
  int last = 0;
  std::string guide;  // "2^3 * 3 * 5"
};

struct GraphMark {
  enum class Kind { joins, open_end };
  Kind kind = Kind::joins;
  int index = 0;
  std::string label;  // "amicable with 284", "merged into 138 at 7", "C112"
};

struct SequenceGraph {
  std::string start;
  std::vector<std::uint8_t> digits;  // of term i; a term below 2^780 has at most 235
  std::vector<DriverStretch> drivers;
  std::vector<GraphMark> marks;  // by index
};

// The graph of a dumped sequence: its driver stretches and its open end
// with the digits of the composite rest.
SequenceGraph sequence_graph(const std::string& start, const Dump& dump);

// Marks where the sequence's status says it joins a cycle or another
// sequence: the term it enters a cycle at or merges at, or term 0 of a
// sequence that is a cycle itself; other statuses mark nothing.
void mark_status(SequenceGraph& graph, const SequenceStatus& status);

}  // namespace text
