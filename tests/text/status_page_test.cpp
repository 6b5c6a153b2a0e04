// seqdump --html: the status page opened in headless Chromium, from its file,
// with no network. What is checked is read from the page as the browser made
// it: a script of the test, added to a copy of the page, clicks the column
// headers and reads the order of the rows, picks a status in the filter,
// opens a graph by its row's link and reads what was drawn, and asks the
// page for the graph of each sequence, which must be seqdump --svg's text.
// A screenshot is kept in the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "support/process.h"
#include "support/headless_browser.h"
#include "support/text_support.h"
#include "support/workdir.h"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using texttest::lines_of;
using texttest::sample;
using testsupport::Workdir;

const char kProbe[] = R"js(<script>
(function () {
  const results = {};
  const starts = () => Array.from(document.querySelectorAll("#sequences tbody tr"))
    .filter((r) => !r.hidden).map((r) => r.cells[0].textContent).join(" ");
  const head = (name) => Array.from(document.querySelectorAll("#sequences thead th"))
    .find((h) => h.textContent === name);
  results.rows = starts();
  results.statuses = Array.from(document.querySelectorAll("#sequences tbody td.status"), (c) => c.textContent).join("|");
  results.counts = document.querySelector(".counts").textContent;
  head("digits").click();
  results["by-digits"] = starts();
  head("digits").click();
  results["by-digits-descending"] = starts();
  head("start").click();
  results["by-start"] = starts();
  head("factors").click();
  results["by-factors"] = starts();
  const filter = document.getElementById("filter");
  filter.value = "merged";
  filter.dispatchEvent(new Event("change"));
  results.merged = starts();
  results.shown = document.getElementById("shown").textContent;
  filter.value = "";
  filter.dispatchEvent(new Event("change"));
  for (const s of starts().split(" ")) results["svg-" + s] = window.sequenceGraphSvg(s);
  document.querySelector('#sequences a[href="#g-1248"]').click();
  setTimeout(() => {
    const svg = document.querySelector("#graph:not([hidden]) #graph-box svg");
    results.graph = svg === null ? "none" : "shown";
    if (svg !== null) {
      results.points = String(svg.querySelector("polyline.terms").points.numberOfItems);
      const widths = Array.from(svg.querySelectorAll("rect.driver"), (r) => r.getBBox().width);
      results["driver-widths"] = widths.join(" ");
      results["driver-labels"] = Array.from(svg.querySelectorAll("text.driver-label"), (t) => t.textContent).join("|");
      results["open-end"] = Array.from(svg.querySelectorAll("text.mark-label"), (t) => t.textContent).join("|");
    }
    const selected = document.querySelector("tr.selected");
    results.selected = selected === null ? "" : selected.id;
    for (const [key, value] of Object.entries(results)) {
      const pre = document.createElement("pre");
      pre.id = "result-" + key;
      pre.textContent = value;
      document.body.appendChild(pre);
    }
  }, 50);
})();
</script>
)js";

struct Row {
  std::string start;
  long digits;
  std::string factors;
  bool merged;
};

// The rows of seqdump --summary --tsv, in its order.
std::vector<Row> summary_rows(const Workdir& dir) {
  std::vector<Row> rows;
  const std::vector<std::string> lines = lines_of(dir.run("seqdump", {"--summary", "--tsv", "seq"}).out);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t tab; (tab = lines[i].find('\t', from)) != std::string::npos; from = tab + 1)
      cells.push_back(lines[i].substr(from, tab - from));
    cells.push_back(lines[i].substr(from));
    rows.push_back({cells[0], std::stol(cells[2]), cells[3], cells[7].rfind("merged into ", 0) == 0});
  }
  return rows;
}

std::string starts_of(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) s += (s.empty() ? "" : " ") + r.start;
  return s;
}

TEST(StatusPage, InHeadlessChromium) {
  const std::string chromium = texttest::find_chromium();
  if (chromium.empty())
    GTEST_SKIP() << "no chromium on PATH: the status page is not opened in a browser "
                    "(scripts/test-all.sh installs Debian's chromium)";
  const texttest::HeadlessBrowser browser(chromium);

  Workdir dir;
  std::filesystem::create_directory(dir / "seq");
  std::vector<std::string> load = {"-C", "seq"};
  for (const texttest::Sample& s : texttest::kSamples) load.push_back(dir.put(s.file, sample(s.file)));
  ASSERT_EQ(dir.run("seqload", load).status, 0);
  // And a file that needs repair at term 0: its record of term 0, 313, does
  // not divide 30. Its row says so, its graph has no terms to draw.
  dir.put("seq/30.alq", std::string("\x01\x00\x39\x01", 4));
  RunResult r = dir.run("seqdump", {"--html", "-o", "status.html", "seq"});
  ASSERT_EQ(r.status, 1) << "a file needs repair";
  ASSERT_TRUE(testsupport::file_exists(dir / "status.html")) << r.err;
  const std::string page = read_file(dir / "status.html");
  // Nothing is fetched: no file, style sheet or script from elsewhere.
  for (const char* reference : {" src=", "<link", "url(", "@import", "fetch(", "XMLHttpRequest"})
    EXPECT_EQ(page.find(reference), std::string::npos) << reference;

  const std::size_t body_end = page.rfind("</body>");
  ASSERT_NE(body_end, std::string::npos);
  dir.put("probed.html", page.substr(0, body_end) + kProbe + page.substr(body_end));
  r = browser.dump_dom(dir / "probed.html", "");
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> seen;
  for (const char* key : {"rows", "statuses", "counts", "by-digits", "by-digits-descending", "by-start", "by-factors",
                          "merged", "shown", "graph", "points", "driver-widths", "driver-labels", "open-end",
                          "selected"}) {
    bool found = false;
    seen[key] = texttest::pre_text(r.out, std::string("result-") + key, found);
    EXPECT_TRUE(found) << key << " not written: the page's script or the probe failed\n" << r.err;
  }

  // The rows of the table, as --summary has them; sorted by a click on a
  // header, numerically for numbers, the rows of equal keys in the order
  // they were, and by the other direction on a second click.
  std::vector<Row> rows = summary_rows(dir);
  ASSERT_EQ(rows.size(), std::size(texttest::kSamples) + 1);
  EXPECT_EQ(seen["rows"], starts_of(rows));
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.digits < b.digits; });
  EXPECT_EQ(seen["by-digits"], starts_of(rows));
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.digits > b.digits; });
  EXPECT_EQ(seen["by-digits-descending"], starts_of(rows));
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return std::stol(a.start) < std::stol(b.start); });
  EXPECT_EQ(seen["by-start"], "30 138 220 276 1248 2000 2002 2004 2008 2010 2046 2058 12496");
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.factors < b.factors; });
  EXPECT_EQ(seen["by-factors"], starts_of(rows));

  // The header counts every group; the filter shows one.
  for (const char* count : {"13 sequences", "2 merged", "1 needing repair"})
    EXPECT_NE(seen["counts"].find(count), std::string::npos) << seen["counts"];
  std::vector<Row> merged;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(merged), [](const Row& row) { return row.merged; });
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(seen["merged"], starts_of(merged));
  EXPECT_EQ(seen["shown"], "2 of 13 shown");
  for (const char* status : {"merged into 138 at 7", "needs repair at term 0", "amicable with 284"})
    EXPECT_NE(seen["statuses"].find(status), std::string::npos) << seen["statuses"];

  // 1248's row leads to its graph: every one of its 401 terms a point of the
  // line, its driver stretches drawn with a width, labelled, the open end
  // marked with the digits of its rest.
  EXPECT_EQ(seen["graph"], "shown");
  EXPECT_EQ(seen["selected"], "s-1248");
  EXPECT_EQ(seen["points"], "401");
  std::istringstream widths(seen["driver-widths"]);
  int stretches = 0;
  for (double w; widths >> w; ++stretches) EXPECT_GE(w, 1.0) << "stretch " << stretches;
  EXPECT_GE(stretches, 5);
  EXPECT_NE(seen["driver-labels"].find("2^2 * 7"), std::string::npos) << seen["driver-labels"];
  EXPECT_EQ(seen["open-end"], "C36");

  // The page draws every graph as seqdump --svg does, merges included.
  std::vector<std::string> starts = {"30"};
  for (const texttest::Sample& s : texttest::kSamples) starts.push_back(s.start);
  for (const std::string& start : starts) {
    SCOPED_TRACE(start);
    bool found = false;
    const std::string drawn = texttest::pre_text(r.out, "result-svg-" + start, found);
    ASSERT_TRUE(found);
    const RunResult svg = dir.run("seqdump", {"--svg", "seq/" + start + ".alq", "seq"});
    EXPECT_NE(svg.out.find("</svg>"), std::string::npos);
    EXPECT_EQ(drawn, svg.out);
  }

  // What a person sees, kept beside the build.
  const std::string shots = std::string(SEQAUDIT_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(shots);
  const std::string png = shots + "/status-page.png";
  std::filesystem::remove(png);
  r = browser.screenshot(dir / "status.html", "#g-1248", png, 1200, 1000);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string image = read_file(png);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_GT(image.size(), 20000u) << "a page with a table and a graph";
}

}  // namespace
