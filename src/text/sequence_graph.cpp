#include "text/sequence_graph.h"

#include <algorithm>

#include "text/guide.h"
#include "text/line_check.h"

namespace text {

namespace {

void add_mark(SequenceGraph& graph, GraphMark mark) {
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
    if (!graph.drivers.empty() && graph.drivers.back().last == line.index - 1 && graph.drivers.back().guide == text) {
      graph.drivers.back().last = line.index;
    } else {
      graph.drivers.push_back(DriverStretch{line.index, line.index, std::move(text)});
    }
  }
  if (dump.lines.empty()) return graph;
  const TermLine& last = dump.lines.back();
  if (dump.open) {
    std::string rest = "C";
    rest += std::to_string(unfactored_digits(last));
    add_mark(graph, GraphMark{GraphMark::Kind::open_end, last.index, std::move(rest)});
    return graph;
  }
  // The dump ends at a term seen before when the sequence enters a cycle.
  for (std::size_t i = 0; i + 1 < dump.lines.size(); ++i) {
    if (arith::UCMP(dump.lines[i].term.get(), last.term.get()) != 0) continue;
    const int period = last.index - dump.lines[i].index;
    std::string label = "cycle of period ";
    label += std::to_string(period);
    add_mark(graph, GraphMark{GraphMark::Kind::joins, dump.lines[i].index, std::move(label)});
    break;
  }
  return graph;
}

void mark_merge(SequenceGraph& graph, const std::string& into, int at) {
  std::string label = "merged into ";
  label += into;
  add_mark(graph, GraphMark{GraphMark::Kind::joins, at, std::move(label)});
}

}  // namespace text
