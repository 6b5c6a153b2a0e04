// Headless Chromium for the tests of the status page: the page opened from
// its file as a user opens it, with no network to reach (every name
// resolves to nothing), its DOM after its scripts ran, or a screenshot.
#pragma once

#include <string>

#include "support/process.h"

namespace texttest {

// The chromium program found on PATH (Debian's package installs it as
// chromium); empty when there is none.
std::string find_chromium();

class HeadlessBrowser {
 public:
  // `chromium` as find_chromium gives it. Each run gets a fresh profile of
  // its own below the temporary directory.
  explicit HeadlessBrowser(std::string chromium) : chromium_(std::move(chromium)) {}

  // The DOM of the page at `path` (absolute) with `fragment` ("" or
  // "#..."), serialised once its scripts and their timers have run.
  testsupport::RunResult dump_dom(const std::string& path, const std::string& fragment) const;

  // A PNG of the page's window of `width` x `height` pixels, into `png`.
  testsupport::RunResult screenshot(const std::string& path, const std::string& fragment, const std::string& png,
                                    int width, int height) const;

 private:
  testsupport::RunResult run(const std::string& mode_flag, const std::string& url,
                             const std::string& window) const;
  std::string chromium_;
};

// The text of the element <pre id="ID"> in serialised HTML, its entities
// replaced; `found` false when there is none.
std::string pre_text(const std::string& html, const std::string& id, bool& found);

}  // namespace texttest
