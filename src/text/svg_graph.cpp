/*
 * Draws a sequence graph as SVG text. svg_graph makes a Plot, whose constructor fixes the scales
 * of both axes from the largest digit count and the number of terms. Its svg method then appends
 * the layers to one string, and x_at and y_at turn term indices and digit counts into pixels for
 * all of them. Text from the graph data goes through escaped before it is written as a label.
 */
#include "text/svg_graph.h"

#include <algorithm>

#include "text/point_thinning.h"

namespace text {

namespace {

// Whole pixels of a label of `length` characters at the small font: wide
// enough for digits and the guide's signs.
int label_width(std::size_t length) { return 7 * static_cast<int>(length); }

// Pixels after a driver's label within which the same driver is not
// labelled again.
constexpr int kRepeatedLabelGap = 120;

// The smallest of `steps` that cuts [0, range] into at most `most` steps;
// the largest when none does.
int tick_step(int range, int most) {
  static constexpr int kSteps[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 2500, 5000};
  for (int step : kSteps) {
    // The division rounds up. For a range of 137 and at most 6 steps, 20 would need 7 steps and 25
    // needs 6, so 25 is returned.
    if ((range + step - 1) / step <= most) return step;
  }
  return kSteps[std::size(kSteps) - 1];
}

// Keeps a reference to the graph, not a copy, so the graph has to outlive it; svg_graph uses it
// within a single expression.
class Plot {
 public:
  explicit Plot(const SequenceGraph& g) : g_(g), count_(static_cast<int>(g.digits.size())) {
    // Starting at 1 keeps y_top_ above zero, which y_at divides by, even for a graph without
    // terms.
    int most = 1;
    for (std::uint8_t d : g.digits) most = std::max<int>(most, d);
    y_step_ = tick_step(most, 6);
    // Rounds the largest count up to a whole step: 137 digits with a step of 25 give a top of 150,
    // so the highest grid line is the upper edge of the plot.
    y_top_ = (most + y_step_ - 1) / y_step_ * y_step_;
    // The range is the last index, not the count: 1001 terms span 1000, which gives ticks every
    // 200. The inner max covers graphs of one term or none.
    x_step_ = tick_step(std::max(count_ - 1, 1), 8);
  }

  std::string svg() const {
    const GraphLayout& l = kGraphLayout;
    const std::string w = std::to_string(l.width);
    const std::string h = std::to_string(l.height);
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"sequence-graph\" width=\"" + w + "\" height=\"" +
                    h + "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    const std::string span =
        count_ == 0 ? "no terms" : "terms 0 to " + std::to_string(count_ - 1);
    s += "<title>" + escaped(g_.start) + ": " + span + "</title>\n";
    s += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
    s += "<text x=\"" + std::to_string(l.left) + "\" y=\"20\" font-size=\"15\" font-weight=\"bold\">" +
         escaped(g_.start) + "</text>\n";
    // The width is taken from the raw start, not the escaped one, because an entity shows as one
    // character.
    s += "<text x=\"" + std::to_string(l.left + label_width(g_.start.size()) + 14) + "\" y=\"20\" fill=\"#555555\">" +
         span + "</text>\n";
    // SVG paints in document order: the driver bands go first so that the grid, the curve and the
    // marks lie on top of them.
    drivers(s);
    axes(s);
    points(s);
    marks(s);
    s += "</svg>\n";
    return s;
  }

 private:
  int x_at(int i) const { return kGraphLayout.left + point_column(i, count_, kGraphLayout.plot_width()); }
  int y_at(int digits) const {
    const long long h = kGraphLayout.plot_height();
    // Adding y_top_ before dividing by twice y_top_ rounds to the nearest pixel without floating
    // point. With a plot height of 326 and a top of 150, 137 digits give (89324 + 150) / 300 =
    // 298, so y is 44 + 326 - 298 = 72. SVG's y grows downwards, hence the subtraction.
    return kGraphLayout.top + static_cast<int>(h - (2 * digits * h + y_top_) / (2LL * y_top_));
  }

  void drivers(std::string& s) const {
    const GraphLayout& l = kGraphLayout;
    for (const DriverStretch& d : g_.drivers) {
      const int x = x_at(d.first);
      // A stretch whose ends fall into one pixel column would have width 0 and not be drawn, so it
      // gets one pixel.
      const int width = std::max(1, x_at(d.last) - x);
      s += "<rect class=\"driver\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(l.top) + "\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(l.plot_height()) +
           "\" fill=\"#f6dfa8\"><title>driver " + escaped(d.guide) + ", terms " + std::to_string(d.first) + " to " +
           std::to_string(d.last) + "</title></rect>\n";
    }
    // Labels go in two rows at the top, each where it does not run into the
    // label before it in its row; a driver that comes back after a short
    // break is labelled once.
    int row_end[2] = {0, 0};
    int last_end = 0;
    // Points into the graph's own driver list, which does not change while it is drawn.
    const std::string* last_guide = nullptr;
    for (const DriverStretch& d : g_.drivers) {
      const int x = x_at(d.first);
      // The distance runs from the end of the last label drawn, not from the last stretch: after a
      // label ending at 200, the same guide is skipped at 319 and labelled again at 320.
      if (last_guide != nullptr && *last_guide == d.guide && x < last_end + kRepeatedLabelGap) continue;
      for (int row = 0; row < 2; ++row) {
        // The upper row is tried first. When both rows are taken the stretch gets no label, but
        // the title of its band still names the driver.
        if (x < row_end[row]) continue;
        s += "<text class=\"driver-label\" x=\"" + std::to_string(x + 2) + "\" y=\"" +
             std::to_string(l.top + 13 + 14 * row) + "\" font-size=\"11\" fill=\"#8a5a00\">" + escaped(d.guide) +
             "</text>\n";
        // Two pixels of indent and six of gap: a guide of 7 characters at x blocks its row up to x
        // + 57.
        row_end[row] = x + 2 + label_width(d.guide.size()) + 6;
        last_end = row_end[row];
        last_guide = &d.guide;
        break;
      }
    }
  }

  void axes(std::string& s) const {
    const GraphLayout& l = kGraphLayout;
    const int bottom = l.top + l.plot_height();
    const int right = l.left + l.plot_width();
    // y_top_ is a multiple of y_step_, so the last line falls exactly on the top of the plot.
    for (int v = 0; v <= y_top_; v += y_step_) {
      const std::string y = std::to_string(y_at(v));
      s += "<line x1=\"" + std::to_string(l.left) + "\" y1=\"" + y + "\" x2=\"" + std::to_string(right) + "\" y2=\"" +
           y + "\" stroke=\"#e2e2e2\"/>\n";
      s += "<text x=\"" + std::to_string(l.left - 6) + "\" y=\"" + std::to_string(y_at(v) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(v) + "</text>\n";
    }
    // The max gives an empty graph its tick at 0.
    for (int t = 0; t < std::max(count_, 1); t += x_step_) {
      const std::string x = std::to_string(x_at(t));
      s += "<line x1=\"" + x + "\" y1=\"" + std::to_string(bottom) + "\" x2=\"" + x + "\" y2=\"" +
           std::to_string(bottom + 5) + "\" stroke=\"#444444\"/>\n";
      s += "<text x=\"" + x + "\" y=\"" + std::to_string(bottom + 18) + "\" text-anchor=\"middle\">" +
           std::to_string(t) + "</text>\n";
    }
    // One stroke down the left edge and along the bottom makes both axes.
    s += "<path d=\"M" + std::to_string(l.left) + " " + std::to_string(l.top) + " V" + std::to_string(bottom) + " H" +
         std::to_string(right) + "\" fill=\"none\" stroke=\"#444444\"/>\n";
    s += "<text x=\"" + std::to_string(l.left + l.plot_width() / 2) + "\" y=\"" + std::to_string(l.height - 8) +
         "\" text-anchor=\"middle\">term index</text>\n";
    const std::string middle = std::to_string(l.top + l.plot_height() / 2);
    // The text is turned about its own anchor, so it stays centred on the plot's height.
    s += "<text x=\"16\" y=\"" + middle + "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " + middle +
         ")\">digits</text>\n";
  }

  void points(std::string& s) const {
    const std::vector<int> kept = kept_points(g_.digits, kGraphLayout.plot_width());
    std::string list;
    for (int i : kept) {
      if (!list.empty()) list += ' ';
      list += std::to_string(x_at(i)) + "," + std::to_string(y_at(g_.digits[i]));
    }
    s += "<polyline class=\"terms\" points=\"" + list +
         "\" fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>\n";
    // What counts is the points left after thinning, not the terms of the sequence.
    if (kept.size() > static_cast<std::size_t>(kMostDottedPoints)) return;
    s += "<g class=\"dots\" fill=\"#1f5fa8\">\n";
    for (int i : kept)
      s += "<circle cx=\"" + std::to_string(x_at(i)) + "\" cy=\"" + std::to_string(y_at(g_.digits[i])) +
           "\" r=\"2.5\"/>\n";
    s += "</g>\n";
  }

  void marks(std::string& s) const {
    const GraphLayout& l = kGraphLayout;
    for (const GraphMark& m : g_.marks) {
      // A mark outside the terms is passed over, since the look-up of its digits below is not
      // checked.
      if (m.index < 0 || m.index >= count_) continue;
      const bool open = m.kind == GraphMark::Kind::open_end;
      const int x = x_at(m.index);
      const int y = y_at(g_.digits[m.index]);
      const std::string colour = open ? "#2e7d32" : "#c0392b";
      const std::string label = escaped(m.label);
      // substr(1) drops the letter of a label like "C98" to leave "98". The label of an open end
      // must not be empty, or substr throws.
      const std::string title = open ? "term " + std::to_string(m.index) + " is open: its composite rest has " +
                                           m.label.substr(1) + " digits"
                                     : label;
      // The open end is filled white and hides the curve under it; other marks leave the curve
      // visible.
      s += "<circle class=\"" + std::string(open ? "open-end" : "mark") + "\" cx=\"" + std::to_string(x) +
           "\" cy=\"" + std::to_string(y) + "\" r=\"5\" fill=\"" + (open ? "#ffffff" : "none") + "\" stroke=\"" +
           colour + "\" stroke-width=\"2\"><title>" + title + "</title></circle>\n";
      // The open end is the last point, at the right edge: its label goes
      // into the margin beside it. A mark within the plot is labelled above
      // its point, or below it near the top, and before it near the right.
      const bool before = !open && x + 8 + label_width(m.label.size()) > l.width - 4;
      // Near the top means y below 82: a label above such a point could run into the two rows of
      // driver labels, whose baselines are at 57 and 71.
      const int label_y = open ? y + 4 : y - 8 < l.top + 30 ? y + 18 : y - 8;
      s += "<text class=\"mark-label\" x=\"" + std::to_string(before ? x - 8 : x + 8) + "\" y=\"" +
           std::to_string(label_y) + "\" fill=\"" + colour + "\" font-weight=\"bold\"" +
           (before ? " text-anchor=\"end\"" : "") + ">" + label + "</text>\n";
    }
  }

  const SequenceGraph& g_;
  int count_;
  int y_step_ = 1;
  int y_top_ = 1;
  int x_step_ = 1;
};

}  // namespace

// Each input character is looked at once, so the & of an entity just written is not escaped again.
// The apostrophe passes unchanged: in attributes the result belongs between double quotes.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string svg_graph(const SequenceGraph& graph) { return Plot(graph).svg(); }

}  // namespace text
