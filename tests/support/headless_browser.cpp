#include "support/headless_browser.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace texttest {

std::string find_chromium() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

testsupport::RunResult HeadlessBrowser::run(const std::string& mode_flag, const std::string& url,
                                            const std::string& window) const {
  testsupport::TempDir profile;
  testsupport::RunOptions o;
  // A browser that hangs ends the test, not the suite.
  o.args = {"120", chromium_, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile.path(), "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost",
            "--hide-scrollbars", "--window-size=" + window, "--virtual-time-budget=10000", mode_flag};
  // Chromium's sandbox refuses to run as root; nothing else needs it off.
  if (::geteuid() == 0) o.args.insert(o.args.begin() + 2, "--no-sandbox");
  o.args.push_back(url);
  o.cwd = profile.path();
  return testsupport::run("/usr/bin/timeout", o);
}

testsupport::RunResult HeadlessBrowser::dump_dom(const std::string& path, const std::string& fragment) const {
  return run("--dump-dom", "file://" + path + fragment, "1200,900");
}

testsupport::RunResult HeadlessBrowser::screenshot(const std::string& path, const std::string& fragment,
                                                   const std::string& png, int width, int height) const {
  return run("--screenshot=" + png, "file://" + path + fragment, std::to_string(width) + "," + std::to_string(height));
}

std::string pre_text(const std::string& html, const std::string& id, bool& found) {
  const std::string open = "<pre id=\"" + id + "\">";
  const std::size_t from = html.find(open);
  found = from != std::string::npos;
  if (!found) return "";
  const std::size_t begin = from + open.size();
  const std::string raw = html.substr(begin, html.find("</pre>", begin) - begin);
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      text += raw[i];
      continue;
    }
    const std::size_t end = raw.find(';', i);
    const std::string entity = raw.substr(i + 1, end - i - 1);
    text += entity == "lt" ? "<" : entity == "gt" ? ">" : entity == "amp" ? "&" : entity == "quot" ? "\"" : "?";
    i = end;
  }
  return text;
}

}  // namespace texttest
