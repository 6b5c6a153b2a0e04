// The status page of a collection of 10,000 sequences with the lengths of a
// real one (a median of 1,300 terms, a tenth past 2,800, a few past 10,000):
// how long seqdump --html takes beside seqdump --summary of the same
// directory, the two taking turns; how large the page is; and, in headless
// Chromium from the page's file, how long it takes to open (to the end of
// its load event, and the browser's whole run beside its run on an empty
// page), to sort the table by a column, and to draw the graph of the longest
// sequence. Without chromium the browser's part is skipped, and said so.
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

#include "child_process.h"
#include "quantile.h"
#include "real_shape_corpus.h"
#include "whole_files.h"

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
  const std::size_t body_end = bytes.rfind("</body>");
  bench::spill(scratch / "probed.html", bytes.substr(0, body_end) + kProbe + bytes.substr(body_end));
  bench::spill(scratch / "empty.html", "<!DOCTYPE html><html><body></body></html>\n");
  std::vector<double> empty_s, page_s;
  std::map<std::string, std::vector<double>> inside;
  for (long round = 0; round < rounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      const bool empty = (side + round) % 2 == 0;
      const fs::path dom = scratch / "dom.html";
      const Ran r = open_in_chromium(chromium, "file://" + (scratch / (empty ? "empty.html" : "probed.html")).string(),
                                     scratch, dom);
      if (r.status != 0) {
        std::fprintf(stderr, "chromium failed (status %d)\n", r.status);
        return 1;
      }
      (empty ? empty_s : page_s).push_back(r.wall);
      if (empty) continue;
      const std::map<std::string, double> figures = probe_figures(bench::slurp(dom));
      if (figures.size() < 5) {
        std::fprintf(stderr, "the page's probe wrote nothing: its script failed\n");
        return 1;
      }
      for (const auto& [k, v] : figures) inside[k].push_back(v);
    }
  }
  std::printf("\nIn headless Chromium (%s), medians of %ld rounds:\n\n", chromium.c_str(), rounds);
  std::printf("| DOM ready | load event over | sort by index | longest graph drawn | again | chromium run, page | chromium run, empty page |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  std::printf("| %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.2f s | %.2f s |\n", median(inside["ready"]),
              median(inside["loaded"]), median(inside["sort"]), median(inside["graph"]), median(inside["graph_again"]),
              median(page_s), median(empty_s));
  fs::remove_all(scratch);
  return 0;
}
