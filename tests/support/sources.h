// What the factoring tests control: the 15-bit random source, the keys that
// are waiting, the prime table, and standard output.
#pragma once

#include <gmpxx.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arith.h"
#include "host/keyboard.h"
#include "host/random_source.h"
#include "support/factorisation.h"
#include "support/numbers.h"

namespace testsupport {

// Replaces the 15-bit source with a script for its lifetime. The script
// runs in a loop from `loop_from` on once its end is reached, so a test can
// give a prefix and then a value pattern that repeats for ever.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::vector<int> values, std::size_t loop_from = 0) {
    values_ = std::move(values);
    loop_from_ = loop_from;
    next_ = 0;
    calls_ = 0;
    host::set_random_source(&draw);
  }
  ~ScriptedRandom() { host::reset_random_source(); }
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;
  static long calls() { return calls_; }

 private:
  static int draw() {
    // A fault that keeps rejecting the scripted draws would loop for ever.
    if (++calls_ > 100000) throw std::runtime_error("the random script was drawn from too often");
    if (next_ == values_.size()) next_ = loop_from_;
    return values_[next_++];
  }
  static inline std::vector<int> values_;
  static inline std::size_t loop_from_ = 0;
  static inline std::size_t next_ = 0;
  static inline long calls_ = 0;
};

inline constexpr int kNoKey = -1;

// The keys seen by successive polls: kNoKey for a poll that finds none, a
// key code for one that finds (and consumes) that key. After the script,
// no key is ever waiting. An empty script keeps the terminal out of tests.
class ScriptedKeys {
 public:
  explicit ScriptedKeys(std::vector<int> polls = {}) {
    polls_.assign(polls.begin(), polls.end());
    host::set_key_source(&waiting, &read);
  }
  ~ScriptedKeys() { host::reset_key_source(); }
  ScriptedKeys(const ScriptedKeys&) = delete;
  ScriptedKeys& operator=(const ScriptedKeys&) = delete;

 private:
  static bool waiting() {
    if (polls_.empty()) return false;
    if (polls_.front() == kNoKey) {
      polls_.pop_front();
      return false;
    }
    return true;
  }
  static int read() {
    int key = polls_.front();
    polls_.pop_front();
    return key;
  }
  static inline std::deque<int> polls_;
};

// Fills `pt` from a sieve of the test's own, so the factoring tests do not
// depend on finding a prime table file.
inline void fill_prime_table() {
  std::vector<bool> composite(65536, false);
  int k = 0;
  for (unsigned i = 2; i < 65536; ++i) {
    if (composite[i]) continue;
    arith::pt[k++] = static_cast<arith::uint>(i);
    for (unsigned j = i * i; j < 65536; j += i) composite[j] = true;
  }
}

// Everything `body` writes to standard output.
inline std::string capture_stdout(const std::function<void()>& body) {
  std::fflush(stdout);
  std::FILE* sink = std::tmpfile();
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
  auto give_back = [&] {
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  };
  try {
    body();
  } catch (...) {
    // The failure must reach the test's own output.
    give_back();
    std::fclose(sink);
    throw;
  }
  give_back();
  std::string text;
  std::rewind(sink);
  char buf[4096];
  std::size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, sink)) > 0) text.append(buf, k);
  std::fclose(sink);
  return text;
}

// Output with Pollard rho's progress lines taken out: what the lines ended
// by "\n" leave, and the text after the last of them.
inline std::string lines_only(const std::string& out) {
  std::string kept, current;
  for (char c : out) {
    if (c == '\r') {
      current.clear();
    } else {
      current += c;
      if (c == '\n') {
        kept += current;
        current.clear();
      }
    }
  }
  return kept + current;
}

// The library's list of factors, entries from..to-1 of the parallel arrays
// p (the factors) and alfa (their exponents), as the tests' factorisation.
inline Factorisation entries_of(const arith::big* p, const int* alfa, int from, int to) {
  Factorisation e;
  for (int i = from; i < to; ++i) e.push_back({testsupport::to_mpz(p[i]), alfa[i]});
  return e;
}

inline std::string show(const Factorisation& e) {
  std::string s;
  for (const auto& [f, a] : e) {
    s += ' ';
    s += f.get_str();
    s += '^';
    s += std::to_string(a);
  }
  return s.empty() ? " (none)" : s;
}

// A random prime of exactly `bits` bits.
inline mpz_class random_prime(testsupport::Random& rng, int bits) {
  for (;;) {
    mpz_class v = 1;
    for (int i = 1; i < bits; ++i) v = 2 * v + static_cast<int>(rng.below(2));
    mpz_class p;
    mpz_nextprime(p.get_mpz_t(), v.get_mpz_t());
    if (mpz_sizeinbase(p.get_mpz_t(), 2) == static_cast<std::size_t>(bits)) return p;
  }
}

}  // namespace testsupport
