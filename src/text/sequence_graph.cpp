/*
 * Turns a dumped sequence into the data of its graph in one pass over the lines; mark_status then
 * adds where it joins a cycle or another sequence. Both insert marks through add_mark, which keeps
 * them ordered by index, so a mark added later may lie before the open end.
 */
#include "text/sequence_graph.h"

#include <algorithm>

#include "text/guide.h"
#include "text/line_check.h"

namespace text {

namespace {

void add_mark(SequenceGraph& graph, GraphMark mark) {
  // The place after marks of the same index, so these stay in the order they were added.
  const auto at = std::upper_bound(graph.marks.begin(), graph.marks.end(), mark.index,
                                   [](int index, const GraphMark& m) { return index < m.index; });
  graph.marks.insert(at, std::move(mark));
}

}  // namespace

SequenceGraph sequence_graph(const std::string& start, const Dump& dump) {
  SequenceGraph graph;
  graph.start = start;
  graph.digits.reserve(dump.lines.size());
  for (const TermLine& line : dump.lines) {
    graph.digits.push_back(static_cast<std::uint8_t>(decimal(line.term.get()).size()));
    const Guide guide = guide_of(line.factors);
    if (!guide.driver) continue;
    std::string text = format_guide(guide);
    // A stretch grows only from the line directly before with the same guide: one guide at indexes
    // 4, 5 and 7 makes stretches 4 to 5 and 7 to 7.
    if (!graph.drivers.empty() && graph.drivers.back().last == line.index - 1 && graph.drivers.back().guide == text) {
      graph.drivers.back().last = line.index;
    } else {
      graph.drivers.push_back(DriverStretch{line.index, line.index, std::move(text)});
    }
  }
  if (dump.open && !dump.lines.empty()) {
    std::string rest = "C";
    rest += std::to_string(unfactored_digits(dump.lines.back()));
    add_mark(graph, GraphMark{GraphMark::Kind::open_end, dump.lines.back().index, std::move(rest)});
  }
  return graph;
}

void mark_status(SequenceGraph& graph, const SequenceStatus& status) {
  using Kind = SequenceStatus::Kind;
  switch (status.kind) {
    case Kind::perfect:
    case Kind::amicable:
    case Kind::sociable:
      add_mark(graph, GraphMark{GraphMark::Kind::joins, 0, format_status(status)});
      break;
    case Kind::enters_cycle:
    case Kind::merged:
      add_mark(graph, GraphMark{GraphMark::Kind::joins, status.at, format_status(status)});
      break;
    default:
      break;
  }
}

}  // namespace text
