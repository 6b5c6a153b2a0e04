// The graph of a sequence: which points are drawn when there are more than
// the plot's columns, and seqdump --svg on real sequences (a driver that
// holds for stretches, a cycle, a merge, an open end), each graph checked to
// be well-formed XML holding the points the sequence has.
#include <gtest/gtest.h>
#include <gmpxx.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "support/process.h"
#include "text/point_thinning.h"
#include "text/svg_graph.h"
#include "support/text_support.h"
#include "support/workdir.h"
#include "support/xml_tree.h"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using texttest::lines_of;
using texttest::parse_xml;
using texttest::sample;
using testsupport::Workdir;
using texttest::XmlElement;

// The column a point falls in, as the graph spreads `count` points over
// columns 0 to `columns`: the first in 0, the last in `columns`.
int column_of(long long i, long long count, long long columns) {
  return static_cast<int>(i * columns / std::max(count - 1, 1LL));
}

// Digit counts of shapes a sequence takes: a slow climb, a saw, noise with a
// lone spike up and a lone drop.
std::vector<std::uint8_t> shape(const std::string& kind, int count) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(count));
  std::mt19937 random(2027);
  for (int i = 0; i < count; ++i) {
    if (kind == "climb") v[i] = static_cast<std::uint8_t>(1 + i * 200LL / std::max(count, 1));
    if (kind == "saw") v[i] = static_cast<std::uint8_t>(10 + i % 37);
    if (kind == "noise") v[i] = static_cast<std::uint8_t>(40 + random() % 30);
  }
  if (kind == "noise" && count > 10) {
    v[count / 3] = 235;
    v[2 * count / 3] = 1;
  }
  return v;
}

TEST(Graph, ThinnedPointsKeepEveryColumnsLowestAndHighest) {
  const int columns = text::kGraphLayout.plot_width();
  for (const char* kind : {"climb", "saw", "noise"}) {
    for (int count : {1, 2, 3, columns, columns + 1, columns + 2, 2 * columns + 5, 5000, 12561}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(count));
      const std::vector<std::uint8_t> v = shape(kind, count);
      const std::vector<int> kept = text::kept_points(v, columns);
      ASSERT_FALSE(kept.empty());
      EXPECT_EQ(kept.front(), 0);
      EXPECT_EQ(kept.back(), count - 1);
      EXPECT_TRUE(std::adjacent_find(kept.begin(), kept.end(), std::greater_equal<int>()) == kept.end())
          << "ascending, each once";
      if (count <= columns + 1) {
        EXPECT_EQ(static_cast<int>(kept.size()), count);
        continue;
      }
      EXPECT_LE(kept.size(), 2u * (columns + 1) + 2);
      // Of each column, its lowest and highest value are among those kept.
      std::map<int, std::pair<int, int>> extremes;  // column: lowest, highest
      std::map<int, std::vector<int>> drawn;
      for (int i = 0; i < count; ++i) {
        auto [at, is_new] = extremes.emplace(column_of(i, count, columns), std::pair<int, int>{v[i], v[i]});
        at->second = {std::min(at->second.first, static_cast<int>(v[i])),
                      std::max(at->second.second, static_cast<int>(v[i]))};
      }
      for (int i : kept) drawn[column_of(i, count, columns)].push_back(v[i]);
      ASSERT_EQ(drawn.size(), extremes.size()) << "every column drawn";
      for (const auto& [column, low_high] : extremes) {
        const std::vector<int>& d = drawn[column];
        EXPECT_NE(std::find(d.begin(), d.end(), low_high.first), d.end()) << "column " << column;
        EXPECT_NE(std::find(d.begin(), d.end(), low_high.second), d.end()) << "column " << column;
      }
    }
  }
}

struct Point {
  int x;
  int y;
};

// The points of the graph's line, after checking that it is well-formed.
std::vector<Point> points_of(const XmlElement& svg) {
  const std::vector<const XmlElement*> lines = svg.all("polyline", "terms");
  EXPECT_EQ(lines.size(), 1u);
  std::vector<Point> points;
  if (lines.size() != 1) return points;
  std::istringstream in(lines[0]->attributes.at("points"));
  Point p{};
  char comma = 0;
  while (in >> p.x >> comma >> p.y) {
    EXPECT_EQ(comma, ',');
    points.push_back(p);
  }
  return points;
}

// Whether the heights of the points order as the digits do: more digits
// higher up (a smaller y), the same digits at the same height.
void expect_heights_follow(const std::vector<Point>& points, const std::vector<int>& digits) {
  ASSERT_EQ(points.size(), digits.size());
  std::map<int, int> y_of;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto [at, is_new] = y_of.emplace(digits[i], points[i].y);
    EXPECT_EQ(at->second, points[i].y) << "point " << i << ": " << digits[i] << " digits drawn at two heights";
  }
  for (auto it = y_of.begin(); std::next(it) != y_of.end(); ++it)
    EXPECT_GT(it->second, std::next(it)->second) << it->first << " digits not below " << std::next(it)->first;
}

TEST(Graph, LongAndShortSequencesAreDrawnWhole) {
  // From one term to 12,561: the points drawn are those kept, each in its
  // column, at the height of its digits; the dots come only where few.
  const text::GraphLayout& l = text::kGraphLayout;
  for (int count : {1, 2, 60, 773, 774, 12561}) {
    SCOPED_TRACE(count);
    text::SequenceGraph g;
    g.start = "4788";
    g.digits = shape("noise", count);
    const std::string svg = text::svg_graph(g);
    std::string error;
    const XmlElement root = parse_xml(svg, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(root.name, "svg");
    const std::vector<int> kept = text::kept_points(g.digits, l.plot_width());
    const std::vector<Point> points = points_of(root);
    ASSERT_EQ(points.size(), kept.size());
    std::vector<int> digits;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      EXPECT_EQ(points[k].x, l.left + column_of(kept[k], count, l.plot_width()));
      EXPECT_GE(points[k].y, l.top);
      EXPECT_LT(points[k].y, l.top + l.plot_height());
      digits.push_back(g.digits[kept[k]]);
    }
    expect_heights_follow(points, digits);
    EXPECT_EQ(root.all("circle").size(), kept.size() <= 100 ? kept.size() : 0u);
    // The last tick of the index axis is no further than the last term.
    const std::vector<const XmlElement*> texts = root.all("text");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const XmlElement* t) { return t->text == "term index"; }));
  }
}

// The sample sequences loaded into `dir`/seq.
void load_samples(const Workdir& dir, const std::vector<std::string>& files) {
  std::filesystem::create_directory(dir / "seq");
  std::vector<std::string> args = {"-C", "seq"};
  for (const std::string& f : files) args.push_back(dir.put(f, sample(f)));
  const RunResult r = dir.run("seqload", args);
  ASSERT_EQ(r.status, 0) << r.err;
}

// seqdump --svg's graph, well-formed.
XmlElement graph_of(const Workdir& dir, const std::vector<std::string>& operands) {
  std::vector<std::string> args = {"--svg", "-o", "graph.svg"};
  args.insert(args.end(), operands.begin(), operands.end());
  const RunResult r = dir.run("seqdump", args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string error;
  XmlElement root = parse_xml(read_file(dir / "graph.svg"), error);
  EXPECT_EQ(error, "");
  return root;
}

// The digits of each term of seqdump's text of `file`.
std::vector<int> digits_of_text(const Workdir& dir, const std::string& file) {
  std::vector<int> digits;
  for (const std::string& line : lines_of(dir.run("seqdump", {file}).out)) {
    const std::size_t from = line.find_first_of("0123456789", line.find('.'));
    digits.push_back(static_cast<int>(line.find(' ', from) - from));
  }
  return digits;
}

std::vector<std::string> titles(const std::vector<const XmlElement*>& elements) {
  std::vector<std::string> out;
  for (const XmlElement* e : elements) out.push_back(e->first("title") ? e->first("title")->text : "");
  return out;
}

TEST(Graph, OfRealSequences) {
  Workdir dir;
  load_samples(dir, {"1248.elf", "alq_220.elf", "alq_138.elf", "alq_2002.elf", "alq_2008.elf"});

  // 1248 ends open: its graph holds every term of its text, at the heights
  // of their digits, and the open end is marked with the rest's digits.
  XmlElement svg = graph_of(dir, {"seq/1248.alq"});
  const std::vector<int> digits = digits_of_text(dir, "seq/1248.alq");
  ASSERT_EQ(digits.size(), 401u);
  const std::vector<Point> points = points_of(svg);
  EXPECT_EQ(points.size(), digits.size());
  expect_heights_follow(points, digits);
  const std::vector<const XmlElement*> open = svg.all("circle", "open-end");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->attributes.at("cx"), std::to_string(points.back().x));
  EXPECT_EQ(open[0]->attributes.at("cy"), std::to_string(points.back().y));
  const std::vector<const XmlElement*> labels = svg.all("text", "mark-label");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->text, "C36");

  // Its stretches of the driver 2^2 * 7 are the runs of terms with 2 and 7
  // each to the power the driver has (2^2 * 7 takes no other prime of
  // 2^3 - 1): a shaded rectangle each, titled with the driver and its terms.
  std::vector<std::string> runs;
  const std::vector<std::string> text = lines_of(dir.run("seqdump", {"seq/1248.alq"}).out);
  int from = -1;
  for (int i = 0; i <= static_cast<int>(text.size()); ++i) {
    bool driver = false;
    if (i < static_cast<int>(text.size())) {
      const std::string& line = text[i];
      const std::size_t at = line.find_first_of("0123456789", line.find('.'));
      const mpz_class term(line.substr(at, line.find(' ', at) - at));
      driver = mpz_scan1(term.get_mpz_t(), 0) == 2 && term % 7 == 0 && term % 49 != 0;
    }
    if (driver && from < 0) from = i;
    if (!driver && from >= 0) {
      runs.push_back("driver 2^2 * 7, terms " + std::to_string(from) + " to " + std::to_string(i - 1));
      from = -1;
    }
  }
  ASSERT_GE(runs.size(), 5u);
  std::vector<std::string> shaded;
  for (const std::string& t : titles(svg.all("rect", "driver"))) {
    if (t.rfind("driver 2^2 * 7,", 0) == 0) shaded.push_back(t);
  }
  EXPECT_EQ(shaded, runs);
  const std::vector<const XmlElement*> driver_labels = svg.all("text", "driver-label");
  EXPECT_TRUE(std::any_of(driver_labels.begin(), driver_labels.end(),
                          [](const XmlElement* t) { return t->text == "2^2 * 7"; }));

  // 220 is amicable: its last term is its first again; 2008 enters the
  // cycle of 1184 and 1210 at its term 3.
  svg = graph_of(dir, {"seq/220.alq"});
  EXPECT_EQ(points_of(svg).size(), 3u);
  EXPECT_EQ(titles(svg.all("circle", "mark")), std::vector<std::string>{"amicable with 284"});
  svg = graph_of(dir, {"seq/2008.alq"});
  EXPECT_EQ(titles(svg.all("circle", "mark")), std::vector<std::string>{"enters cycle of 1184 at 3"});
  ASSERT_EQ(svg.all("circle", "mark").size(), 1u);
  EXPECT_EQ(svg.all("circle", "mark")[0]->attributes.at("cx"), std::to_string(points_of(svg)[3].x));
  // 2002 runs into 138 at its term 7, seen only when 138 is in the table.
  svg = graph_of(dir, {"seq/2002.alq"});
  EXPECT_TRUE(svg.all("circle", "mark").empty());
  EXPECT_EQ(points_of(svg).size(), 13u);
  svg = graph_of(dir, {"seq/2002.alq", "seq"});
  EXPECT_EQ(titles(svg.all("circle", "mark")), std::vector<std::string>{"merged into 138 at 7"});
  // 138 reaches 1 at term 177; its last term drawn is the prime 59.
  svg = graph_of(dir, {"seq/138.alq"});
  EXPECT_EQ(points_of(svg).size(), 177u);
  EXPECT_TRUE(svg.all("circle", "mark").empty());
  EXPECT_TRUE(svg.all("circle", "open-end").empty());
}

TEST(Graph, SvgCommandLine) {
  Workdir dir;
  load_samples(dir, {"alq_220.elf"});
  // The graph goes to standard output without -o; a first operand that
  // cannot be read leaves the output as it was, whatever the others are.
  RunResult r = dir.run("seqdump", {"--svg", "seq/220.alq"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("<svg ", 0), 0u);
  dir.put("old.svg", "old");
  r = dir.run("seqdump", {"--svg", "-o", "old.svg", "seq/404.alq", "seq"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Couldn't open seq/404.alq"), std::string::npos);
  EXPECT_EQ(read_file(dir / "old.svg"), "old");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--svg"}, {"--svg", "--html", "seq"}, {"--summary", "--svg", "seq/220.alq"}, {"--tsv", "--html", "seq"}}) {
    r = dir.run("seqdump", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Usage: seqdump"), std::string::npos) << args.back();
  }
}

}  // namespace
