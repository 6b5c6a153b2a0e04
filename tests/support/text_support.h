// Test support for the text tools: the sample sequences kept beside the
// tests and their lines.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace texttest {

// The bytes of a sample sequence of tests/text/data/.
std::string sample(const std::string& name);

// The samples: name and start number.
struct Sample {
  const char* file;
  const char* start;
};
inline constexpr Sample kSamples[] = {
    {"1248.elf", "1248"},       {"alq_12496.elf", "12496"}, {"alq_138.elf", "138"},   {"alq_2000.elf", "2000"},
    {"alq_2002.elf", "2002"},   {"alq_2004.elf", "2004"},   {"alq_2008.elf", "2008"}, {"alq_2010.elf", "2010"},
    {"alq_2046.elf", "2046"},   {"alq_2058.elf", "2058"},   {"alq_220.elf", "220"},   {"alq_276.elf", "276"},
};

// `text` with every run of blanks after the dot turned into one tab, and
// with CR LF line ends: how other writers lay the same lines out.
std::string as_other_writers_write(const std::string& text);

using testsupport::lines_of;
// The first `count` of them (all when there are fewer).
std::vector<std::string> first_lines(const std::string& text, std::size_t count);
std::string joined(const std::vector<std::string>& lines);

}  // namespace texttest
