// The graph of a sequence as SVG: the digits of each term against its index,
// the driver stretches shaded and labelled with their guide, the point where
// the sequence enters a cycle or runs into another marked, and its open end
// marked with the digits of the composite rest. Every coordinate is an
// integer computed in integer arithmetic, so that the status page's script,
// which draws the same graphs from the same data, writes the same text.
#pragma once

#include <string>

#include "text/sequence_graph.h"

namespace text {

// The size of the graph and its margins around the plot, in pixels: the size
// a browser shows an image of at its natural size.
struct GraphLayout {
  int width = 860;
  int height = 420;
  int left = 60;
  int right = 52;  // room for the label of the open end
  int top = 44;
  int bottom = 50;
  int plot_width() const { return width - left - right; }
  int plot_height() const { return height - top - bottom; }
};
inline constexpr GraphLayout kGraphLayout;

// At most as many points as the plot has columns and one, thinned as
// kept_points says; dots on the points as well when there are few.
inline constexpr int kMostDottedPoints = 100;

// The SVG document, starting at "<svg " and ending in "</svg>\n".
std::string svg_graph(const SequenceGraph& graph);

// `text` with &, <, > and " written as entities, for XML and HTML alike.
std::string escaped(const std::string& text);

}  // namespace text
