/*
 * Holds a lasting stop flag and serialises the progress line with printed messages under one
 * mutex. Factoring reports pass from show_factoring through show_method to redraw, which joins
 * them to the term's text for show_progress. A printed message clears the progress line first, and
 * the next show_progress call sets it again.
 */
#include "seqgen/console.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "generate/sequence.h"
#include "host/keyboard.h"
#include "host/status_line.h"
#include "host/stop_signals.h"

namespace seqgen {

namespace {

std::atomic<bool> asked_to_stop{false};

// Not recursive: a function holding it must not call show_progress, clear_progress or the print
// functions.
std::mutex console_mutex;
host::StatusLine& status() {
  static host::StatusLine line;
  return line;
}

// Changed outside console_mutex, so show_term and show_method must not run concurrently.
std::string term_text;
std::string method_text;

void redraw() { show_progress(method_text.empty() ? term_text : term_text + " " + method_text); }

}  // namespace

bool poll_stop_request() {
  // Once the flag is set, neither source is asked again; a pending signal also skips the keyboard.
  if (!asked_to_stop.load()) asked_to_stop.store(host::stop_signal() != 0 || host::escape_pressed());
  return asked_to_stop.load();
}

bool stop_requested() { return asked_to_stop.load(); }

void show_progress(const std::string& text) {
  std::lock_guard<std::mutex> hold(console_mutex);
  status().show(text);
}

void clear_progress() {
  std::lock_guard<std::mutex> hold(console_mutex);
  status().clear();
}

void print(const Talk& talk) {
  std::lock_guard<std::mutex> hold(console_mutex);
  status().clear();
  for (const Talk::Line& line : talk.said) {
    if (line.to == Talk::Stream::err) {
      // What went before on standard output stays before it.
      std::fflush(stdout);
      std::fputs(line.text.c_str(), stderr);
      std::fflush(stderr);
    } else {
      std::fputs(line.text.c_str(), stdout);
    }
  }
  std::fflush(stdout);
}

void print_lines(const std::string& lines) {
  std::lock_guard<std::mutex> hold(console_mutex);
  status().clear();
  std::fputs(lines.c_str(), stdout);
  std::fflush(stdout);
}

void show_term(int term, const arith::word* n) {
  char text[48];
  std::snprintf(text, sizeof text, "Term %5d: %3d digits ", term, generate::digits_of(n));
  term_text = text;
  // Otherwise the previous term's method would appear beside the new term.
  method_text.clear();
  redraw();
}

void show_method(const char* line) {
  method_text = line != nullptr ? line : "";
  redraw();
}

void show_factoring(void*, const arith::FactorProgress& now) {
  char text[64];
  if (now.b1 == 0) {
    std::snprintf(text, sizeof text, "%s on %d digits", now.method, now.digits);
  } else {
    std::snprintf(text, sizeof text, "%s on %d digits: B1 %ld, curve %d of %d", now.method, now.digits, now.b1,
                  now.curve, now.curves);
  }
  // The local buffer may go out of scope afterwards, since show_method copies it into method_text.
  show_method(text);
}

}  // namespace seqgen
