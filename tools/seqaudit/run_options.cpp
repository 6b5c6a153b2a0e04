/*
 * Turns the command line into RunOptions: one table of rules serves both the parsing and the usage
 * text, and the memory size goes through parse_bytes, which gives nullopt for text it does not
 * accept.
 */
#include "seqaudit/run_options.h"

#include <cstdint>
#include <vector>

#include "host/command_line.h"

namespace seqaudit {

namespace {

using host::OptionRule;

const char kHead[] =
    "Usage: seqaudit [OPTIONS] [DIR...]\n"
    "Audits and repairs every sequence file (*.alq) of each DIR in turn, or of\n"
    "the working directory, logging each repair in the directory's checklog.txt.\n";

// The names dry-run, no-size-limit and memory are looked up as strings in run_options, so a rename
// must be made in both places.
const std::vector<OptionRule> kOptions = {
    {'j', "jobs", OptionRule::Value::optional_count, "N",
     "audit N files at a time (0 or none: one per processor)"},
    {'n', "dry-run", OptionRule::Value::none, nullptr,
     "print what a run would print and write nothing"},
    {'\0', "no-size-limit", OptionRule::Value::none, nullptr,
     "also audit files of 64000 bytes or more (below 64 MiB)"},
    {'\0', "memory", OptionRule::Value::required, "BYTES",
     "hold at most BYTES (K, M, G) for files audited ahead"},
};

const std::string& usage() {
  static const std::string text = host::usage_text(kHead, kOptions);
  return text;
}


}  // namespace

RunOptions run_options(int argc, const char* const* argv) {
  const host::CommandLine line = host::standard_command_line(argc, argv, kOptions, "seqaudit", usage());
  RunOptions options;
  options.dry_run = line.has("dry-run");
  options.no_size_limit = line.has("no-size-limit");
  options.jobs = host::jobs_option(line, kMaxJobs, "seqaudit", usage());
  if (const host::GivenOption* memory = line.last("memory")) {
    options.memory_budget = parse_bytes(*memory->value);
    // Zero is refused here as well, since parse_bytes gives nullopt for it.
    if (!options.memory_budget)
      host::refuse_command_line("seqaudit", "the memory must be a number of bytes, not '" + *memory->value + "'",
                                usage());
  }
  options.dirs = line.operands;
  return options;
}

std::optional<std::size_t> parse_bytes(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // At least one digit, and at most one character after the digits: 12K passes, K and 12KB do not.
  if (digits == 0 || text.size() > digits + 1) return std::nullopt;
  int shift = 0;
  if (digits < text.size()) {
    switch (text[digits]) {
      case 'k': case 'K': shift = 10; break;
      case 'm': case 'M': shift = 20; break;
      case 'g': case 'G': shift = 30; break;
      default: return std::nullopt;
    }
  }
  std::size_t n = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const std::size_t digit = static_cast<std::size_t>(text[i] - '0');
    // Checked before multiplying, since unsigned overflow would wrap silently: n passes exactly
    // when 10 * n + digit fits in SIZE_MAX.
    if (n > (SIZE_MAX - digit) / 10) return std::nullopt;
    n = 10 * n + digit;
  }
  // Shifting the limit down tests the result without overflowing: with a 32-bit size_t, SIZE_MAX
  // >> 30 is 3, so 4G is refused.
  if (n == 0 || n > (SIZE_MAX >> shift)) return std::nullopt;
  return n << shift;
}

}  // namespace seqaudit
