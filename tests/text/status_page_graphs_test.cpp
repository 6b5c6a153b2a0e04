// The page's script draws every graph as svg_graph does, byte for byte, on
// made-up graphs of the shapes that exercise its every path: one term, just
// as many terms as the plot has columns and one more, 12,561 terms thinned,
// driver stretches close together and apart, marks near the edges, labels
// that need escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/headless_browser.h"
#include "text/status_page.h"
#include "text/svg_graph.h"

namespace {

text::SequenceGraph made_up(const std::string& start, int count, unsigned seed) {
  text::SequenceGraph g;
  g.start = start;
  std::mt19937 random(seed);
  int digits = 2 + static_cast<int>(random() % 5);
  for (int i = 0; i < count; ++i) {
    // Mostly small steps, now and then a jump that the compact data writes
    // in full.
    const int step = random() % 50 == 0 ? static_cast<int>(random() % 161) - 80 : static_cast<int>(random() % 5) - 2;
    digits = std::clamp(digits + step, 1, 235);
    g.digits.push_back(static_cast<std::uint8_t>(digits));
  }
  for (int i = 1; i + 3 < count; i += 3 + static_cast<int>(random() % (count / 8 + 3))) {
    const int last = std::min(count - 1, i + static_cast<int>(random() % 40));
    g.drivers.push_back({i, last, random() % 3 == 0 ? "2^3 * 3 * 5" : "2^2 * 7"});
    i = last;
  }
  if (count > 3) g.marks.push_back({text::GraphMark::Kind::joins, count / 2, "merged into <1> & \"2\" at 3"});
  std::string rest = "C";
  rest += std::to_string(count % 200);
  if (count > 1) g.marks.push_back({text::GraphMark::Kind::open_end, count - 1, rest});
  return g;
}

TEST(StatusPage, ItsScriptDrawsEveryGraphAsSvgGraphDoes) {
  const std::string chromium = texttest::find_chromium();
  if (chromium.empty())
    GTEST_SKIP() << "no chromium on PATH: the page's graphs are not drawn in a browser "
                    "(scripts/test-all.sh installs Debian's chromium)";
  const int columns = text::kGraphLayout.plot_width();
  const std::vector<int> counts = {1, 2, 3, 40, columns, columns + 1, columns + 2, 3000, 12561};
  std::vector<text::SummaryRow> rows;
  std::vector<text::SequenceGraph> graphs;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    graphs.push_back(made_up(std::to_string(100 + k), counts[k], static_cast<unsigned>(k + 1)));
    text::SummaryRow r;
    r.start = graphs.back().start;
    r.index = counts[k] - 1;
    rows.push_back(r);
  }
  std::string page = text::status_page(rows, graphs, "today");
  std::string probe = "<script>\nfor (const s of [";
  for (const text::SequenceGraph& g : graphs) probe += "\"" + g.start + "\",";
  probe += "]) {\n  const pre = document.createElement(\"pre\");\n  pre.id = \"svg-\" + s;\n"
           "  pre.textContent = window.sequenceGraphSvg(s);\n  document.body.appendChild(pre);\n}\n</script>\n";
  page.insert(page.rfind("</body>"), probe);
  testsupport::TempDir dir;
  testsupport::write_file(dir / "graphs.html", page);
  const testsupport::RunResult r = texttest::HeadlessBrowser(chromium).dump_dom(dir / "graphs.html", "");
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::size_t k = 0; k < graphs.size(); ++k) {
    SCOPED_TRACE(counts[k]);
    bool found = false;
    const std::string drawn = texttest::pre_text(r.out, "svg-" + graphs[k].start, found);
    ASSERT_TRUE(found) << r.err;
    EXPECT_EQ(drawn, text::svg_graph(graphs[k]));
  }
}

}  // namespace
