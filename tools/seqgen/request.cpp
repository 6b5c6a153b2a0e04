#include "seqgen/request.h"

#include "audit/sequence_file.h"
#include "host/command_line.h"
#include "text/term_line.h"

namespace seqgen {

namespace {

// As many terms as a text of the sequence can number.
constexpr int kMaxTerms = text::kMaxTermIndex + 1;
constexpr unsigned kMaxEffort = 1000000;
// The decimal digits of the largest term.
constexpr unsigned kMaxDigits = 235;

const char kUsage[] =
    "Usage: seqgen [OPTIONS] START [TERMS]\n"
    "       seqgen [OPTIONS] --extend FILE... TERMS\n"
    "Writes START.alq, the aliquot sequence of START (a decimal number from 2 to\n"
    "below 2^780), covering TERMS terms (1 to 100000000, default 100). With --extend,\n"
    "continues the sequence of each FILE (a START.alq, or every *.alq of a\n"
    "directory) to TERMS terms in all, the files whose next term is smallest first.\n"
    "  --effort SECONDS  time for factoring one term, 1 to 1000000 (default 60)\n"
    "  -j, --jobs[=N]    extend N files at a time (N = 0 or left out: one per\n"
    "                    processor); the threads of the jobs left without a file\n"
    "                    go to the terms of the others\n"
    "  --factor-command CMD\n"
    "                    hand the composite rest of a term to CMD, run by /bin/sh -c\n"
    "                    with the number on its standard input and in $N; the\n"
    "                    factors it prints are checked before they are used\n"
    "  --factor-above DIGITS\n"
    "                    only rests of more than DIGITS digits (default 0: all)\n"
    "  --no-size-limit   writes and extends files of 64000 bytes or more (below\n"
    "                    64 MiB), which seqaudit reads only with --no-size-limit\n"
    "  -h, --help        this text\n"
    "  --version         the program's version\n";

// A decimal count from `min` to `max`, or the usage error that names it.
long count_argument(const char* name, const std::string& text, unsigned min, unsigned max) {
  const std::optional<unsigned> value = host::parse_count(text, max);
  if (!value || *value < min)
    refuse(std::string(name) + " must be " + std::to_string(min) + " to " + std::to_string(max) + ": " + text);
  return static_cast<long>(*value);
}

}  // namespace

void refuse(const std::string& what) { host::refuse_command_line("seqgen", what, kUsage); }

Request read_request(int argc, char** argv) {
  using Value = host::OptionRule::Value;
  const host::CommandLine line = host::standard_command_line(argc, argv,
                                                             {{'\0', "effort", Value::required},
                                                              {'\0', "extend", Value::required},
                                                              {'\0', "no-size-limit", Value::none},
                                                              {'j', "jobs", Value::optional_count},
                                                              {'\0', "factor-command", Value::required},
                                                              {'\0', "factor-above", Value::required}},
                                                             "seqgen", kUsage);
  Request r;
  r.size_limit = checker::audit_size_limit(line.has("no-size-limit"));
  if (const host::GivenOption* effort = line.last("effort"))
    r.effort = count_argument("SECONDS", *effort->value, 1, kMaxEffort);
  r.jobs = host::jobs_option(line, kMaxJobs, "seqgen", kUsage);
  if (const host::GivenOption* command = line.last("factor-command")) {
    if (command->value->find_first_not_of(" \t\n") == std::string::npos) refuse("--factor-command needs a command");
    r.factor_command = *command->value;
  }
  if (const host::GivenOption* above = line.last("factor-above")) {
    if (!r.factor_command) refuse("--factor-above needs --factor-command");
    r.factor_above = static_cast<int>(count_argument("DIGITS", *above->value, 0, kMaxDigits));
  }
  const std::vector<std::string>& operands = line.operands;
  if (line.has("extend")) {
    r.extend = true;
    for (const host::GivenOption& given : line.options)
      if (std::string(given.rule.long_name != nullptr ? given.rule.long_name : "") == "extend")
        r.files.push_back(*given.value);
    if (operands.empty()) refuse("--extend needs TERMS");
    r.files.insert(r.files.end(), operands.begin(), operands.end() - 1);
    r.terms = static_cast<int>(count_argument("TERMS", operands.back(), 1, kMaxTerms));
    return r;
  }
  if (operands.empty()) refuse("START is missing");
  if (operands.size() > 2) refuse("unexpected argument '" + operands[2] + "'");
  r.start = operands[0];
  if (operands.size() == 2) r.terms = static_cast<int>(count_argument("TERMS", operands[1], 1, kMaxTerms));
  return r;
}

}  // namespace seqgen
