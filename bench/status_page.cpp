// The status page of 10,000 sequences. First of the collection of files with
// the lengths of a real one that the collection benchmark uses: how long
// seqdump --html takes beside seqdump --summary of the same directory, the
// two taking turns, and how large the page is. Most of those files are a
// sociable cycle walked for their length, whose text, and so whose graph,
// ends at the first term seen again; so the page is made a second time, in
// process, of 10,000 made-up sequences of those lengths drawn whole (digits
// on a random walk, a driver stretch every hundred terms or so). Each page
// is then opened in headless Chromium from its file, round after round
// beside an empty page: how long it takes to open (to the end of its load
// event, and the browser's whole run), to sort the table by a column, and to
// draw the graph of the longest sequence. Without chromium the browser's
// part is skipped, and said so.
//
//   bench_status_page [--files=N] [--median=T] [--rounds=R]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <random>

#include "child_process.h"
#include "quantile.h"
#include "real_shape_corpus.h"
#include "whole_files.h"
#include "text/sequence_graph.h"
#include "text/status_page.h"

namespace {

namespace fs = std::filesystem;

using bench::median;

long option(int argc, char** argv, const std::string& name, long fallback) {
  const std::string flag = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(flag, 0) == 0) return std::atol(arg.c_str() + flag.size());
  }
  return fallback;
}

struct Ran {
  int status = -1;
  double wall = 0;  // seconds
  double cpu = 0;   // user and system
  long peak_kb = 0;
};

Ran run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
        const fs::path& out = "/dev/null") {
  Ran r;
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = bench::spawn(program, args, dir, out, "/dev/null");
  if (pid < 0) return r;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  r.peak_kb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string find_chromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/local/bin/chromium"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return "";
}

// Opens `url` in headless Chromium and writes its DOM, once the page's
// scripts and their timers have run, into `out`.
Ran open_in_chromium(const std::string& chromium, const std::string& url, const fs::path& scratch,
                     const fs::path& out) {
  const fs::path profile = scratch / "profile";
  fs::remove_all(profile);
  std::vector<std::string> args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update",
                                   "--disable-sync", "--user-data-dir=" + profile.string(),
                                   "--host-resolver-rules=MAP * ~NOTFOUND", "--window-size=1200,900",
                                   "--virtual-time-budget=60000", "--dump-dom"};
  if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
  args.push_back(url);
  return run(chromium, args, scratch, out);
}

// Measures from within the page: the navigation's own marks, a sort by the
// digits column, and the graph of the row with the most terms, drawn and
// laid out.
const char kProbe[] = R"js(<script>
window.addEventListener("load", () => setTimeout(() => {
  const nav = performance.getEntriesByType("navigation")[0];
  const out = { ready: nav.domContentLoadedEventEnd, loaded: nav.loadEventEnd };
  const head = Array.from(document.querySelectorAll("#sequences thead th")).find((h) => h.textContent === "index");
  let t = performance.now();
  head.click();
  document.body.offsetHeight;
  out.sort = performance.now() - t;
  head.click();
  const longest = document.querySelector("#sequences tbody tr").cells[0].textContent;
  t = performance.now();
  document.getElementById("graph-box").innerHTML = window.sequenceGraphSvg(longest);
  document.getElementById("graph").hidden = false;
  document.querySelector("#graph-box svg").getBBox();
  out.graph = performance.now() - t;
  t = performance.now();
  document.getElementById("graph-box").innerHTML = window.sequenceGraphSvg(longest);
  document.querySelector("#graph-box svg").getBBox();
  out.graph_again = performance.now() - t;
  const pre = document.createElement("pre");
  pre.id = "probe";
  pre.textContent = Object.entries(out).map(([k, v]) => k + "=" + v.toFixed(1)).join(" ");
  document.body.appendChild(pre);
}, 0));
</script>
)js";

std::map<std::string, double> probe_figures(const std::string& dom) {
  std::map<std::string, double> figures;
  const std::string open = "<pre id=\"probe\">";
  const std::size_t at = dom.find(open);
  if (at == std::string::npos) return figures;
  const std::string text = dom.substr(at + open.size(), dom.find("</pre>", at) - at - open.size());
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find(' ', from);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(from, end - from);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos) figures[item.substr(0, eq)] = std::atof(item.c_str() + eq + 1);
    from = end + 1;
  }
  return figures;
}

// 10,000 sequences of the lengths of a real collection, drawn whole: the
// digits on a random walk from 3 up to 200 and back, a stretch of 2^2 * 7 now
// and then, every tenth sequence merged into the one before it.
std::string made_up_page(long files, long median_terms) {
  std::vector<text::SummaryRow> rows;
  std::vector<text::SequenceGraph> graphs;
  std::mt19937 random(2027);
  const std::vector<int> lengths = bench::real_shape_lengths(files, median_terms);
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    text::SequenceGraph g;
    g.start = std::to_string(1000 + 2 * k);
    int digits = 3 + static_cast<int>(random() % 4);
    for (int i = 0; i < lengths[k]; ++i) {
      digits = std::clamp(digits + static_cast<int>(random() % 5) - 2, 1, 200);
      g.digits.push_back(static_cast<std::uint8_t>(digits));
      if (i % 97 == 40 && i + 20 < lengths[k]) g.drivers.push_back({i, i + 20, "2^2 * 7"});
    }
    std::string rest = "C";
    rest += std::to_string(digits - 4);
    g.marks.push_back({text::GraphMark::Kind::open_end, lengths[k] - 1, rest});
    text::SummaryRow r;
    r.start = g.start;
    r.index = lengths[k] - 1;
    r.digits = digits;
    r.factors = "2^2 * 7 * 1187 * " + rest;
    r.guide = "2^2 * 7";
    r.cls = -1;
    r.driver = true;
    if (k % 10 == 9) {
      r.status.kind = text::SequenceStatus::Kind::merged;
      text::read_decimal(rows.back().start, r.status.other);
      r.status.at = 3;
    }
    rows.push_back(r);
    graphs.push_back(std::move(g));
  }
  return text::status_page(rows, graphs, "2027-01-04 00:00 UTC");
}

struct Opened {
  std::map<std::string, std::vector<double>> inside;  // the probe's figures, ms
  std::vector<double> page_s;
  std::vector<double> empty_s;
};

// Opens the page, with the probe added, and an empty page in turns.
bool open_rounds(const std::string& chromium, const std::string& page, const fs::path& scratch, long rounds,
                 Opened& opened) {
  const std::size_t body_end = page.rfind("</body>");
  bench::spill(scratch / "probed.html", page.substr(0, body_end) + kProbe + page.substr(body_end));
  bench::spill(scratch / "empty.html", "<!DOCTYPE html><html><body></body></html>\n");
  for (long round = 0; round < rounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      const bool empty = (side + round) % 2 == 0;
      const fs::path dom = scratch / "dom.html";
      const Ran r = open_in_chromium(chromium, "file://" + (scratch / (empty ? "empty.html" : "probed.html")).string(),
                                     scratch, dom);
      if (r.status != 0) {
        std::fprintf(stderr, "chromium failed (status %d)\n", r.status);
        return false;
      }
      (empty ? opened.empty_s : opened.page_s).push_back(r.wall);
      if (empty) continue;
      const std::map<std::string, double> figures = probe_figures(bench::slurp(dom));
      if (figures.size() < 5) {
        std::fprintf(stderr, "the page's probe wrote nothing: its script failed\n");
        return false;
      }
      for (const auto& [k, v] : figures) opened.inside[k].push_back(v);
    }
  }
  return true;
}

void print_opened(const char* what, double megabytes, Opened& o) {
  std::printf("| %s | %.2f MB | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.2f s | %.2f s |\n", what, megabytes,
              median(o.inside["ready"]), median(o.inside["loaded"]), median(o.inside["sort"]),
              median(o.inside["graph"]), median(o.inside["graph_again"]), median(o.page_s), median(o.empty_s));
}

}  // namespace

int main(int argc, char** argv) {
  const long files = option(argc, argv, "files", 10000);
  const long median_terms = option(argc, argv, "median", 1300);
  const long rounds = std::max(1L, option(argc, argv, "rounds", 5));
  const fs::path collection =
      bench::make_real_shape_collection(BENCH_DATA_DIR, SEQGEN, PRIME_TABLE, files, median_terms);
  long terms = 0;
  for (const bench::LengthEntry& e : bench::read_lengths(collection)) terms += e.terms;
  const fs::path scratch = fs::path(BENCH_DATA_DIR) / ("status-page-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const fs::path page = scratch / "status.html";

  // seqdump --html beside --summary, taking turns at going first.
  std::vector<double> html_s, summary_s, ratio;
  long peak_kb = 0;
  for (long round = 0; round < rounds; ++round) {
    Ran html, summary;
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0)
        html = run(SEQDUMP, {"--html", "-o", page.string(), collection.string()}, scratch);
      else
        summary = run(SEQDUMP, {"--summary", collection.string()}, scratch);
    }
    if (html.status != 0 || summary.status != 0) {
      std::fprintf(stderr, "seqdump failed on %s (status %d and %d)\n", collection.c_str(), html.status,
                   summary.status);
      return 1;
    }
    html_s.push_back(html.wall);
    summary_s.push_back(summary.wall);
    ratio.push_back(html.wall / summary.wall);
    peak_kb = std::max(peak_kb, html.peak_kb);
  }
  const std::string bytes = bench::slurp(page);
  std::printf("\n%ld sequences, %ld terms (median %ld a sequence)\n\n", files, terms, median_terms);
  std::printf("| seqdump --html | seqdump --summary | ratio (quartiles) | peak memory of --html | page |\n");
  std::printf("|---|---|---|---|---|\n");
  std::printf("| %.2f s | %.2f s | %.2f (%.2f to %.2f) | %.0f MiB | %.2f MB |\n", median(html_s), median(summary_s),
              median(ratio), bench::quantile(ratio, 0.25), bench::quantile(ratio, 0.75), peak_kb / 1024.0,
              static_cast<double>(bytes.size()) / 1e6);

  const std::string chromium = find_chromium();
  if (chromium.empty()) {
    std::printf("\nno chromium: the page is not opened in a browser (apt-get install chromium)\n");
    fs::remove_all(scratch);
    return 0;
  }
  const std::string made_up = made_up_page(files, median_terms);
  std::printf("\nThe made-up page of %ld sequences of those lengths, drawn whole: %.2f MB\n", files,
              static_cast<double>(made_up.size()) / 1e6);
  Opened collection_page, made_up_opened;
  if (!open_rounds(chromium, bytes, scratch, rounds, collection_page)) return 1;
  if (!open_rounds(chromium, made_up, scratch, rounds, made_up_opened)) return 1;
  std::printf("\nIn headless Chromium (%s), medians of %ld rounds:\n\n", chromium.c_str(), rounds);
  std::printf("| page | size | DOM ready | load event over | sort by index | longest graph drawn | again | "
              "chromium run, page | chromium run, empty page |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  print_opened("the collection's", static_cast<double>(bytes.size()) / 1e6, collection_page);
  print_opened("made up, drawn whole", static_cast<double>(made_up.size()) / 1e6, made_up_opened);
  fs::remove_all(scratch);
  return 0;
}
