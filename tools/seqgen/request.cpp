/*
 * Turns the command line into a Request, refusing bad combinations on the way. The host library
 * splits the arguments by the option table, read_request takes the values out option by option,
 * and numeric ones pass through count_argument, which checks their range. A failed check goes to
 * refuse, which ends the program, so the code after a check relies on it having passed. What the
 * user leaves out keeps the default set in Request.
 */
#include "seqgen/request.h"

#include <vector>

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

using host::OptionRule;

// The ranges in this text and in kOptions are written out by hand, so a change to kMaxTerms or
// kMaxEffort has to be repeated there.
const char kHead[] =
    "Usage: seqgen [OPTIONS] START [TERMS]\n"
    "       seqgen [OPTIONS] --extend FILE... TERMS\n"
    "Writes START.alq, the aliquot sequence of START (a decimal number from 2 to\n"
    "below 2^780), covering TERMS terms (1 to 100000000, default 100). With\n"
    "--extend, continues to TERMS terms in all the sequence of each FILE: a\n"
    "sequence file START.alq, every *.alq of a directory, or a text of lines\n"
    "INDEX . TERM = FACTORS, verified as seqload verifies it, whose open last term\n"
    "is taken up from its known factors; the files whose next term is smallest\n"
    "first, N at a time with -j. A composite rest of a term goes to CMD, with\n"
    "the number on its standard input and in $N, when it has more than DIGITS\n"
    "digits; the factors CMD prints are checked before they are used.\n";

const std::vector<OptionRule> kOptions = {
    {'\0', "effort", OptionRule::Value::required, "SECONDS", "seconds to factor one term, 1 to 1000000 (60)"},
    {'\0', "extend", OptionRule::Value::required, "FILE", "continue FILE, a .alq file or a text"},
    {'j', "jobs", OptionRule::Value::optional_count, "N", "extend N files at once (0 or none: one per core)"},
    {'\0', "factor-command", OptionRule::Value::required, "CMD", "hand composite rests to CMD (/bin/sh -c)"},
    {'\0', "factor-above", OptionRule::Value::required, "DIGITS", "only rests of more digits (default 0: all)"},
    {'\0', "no-size-limit", OptionRule::Value::none, nullptr, "write and extend files of 64000 bytes or more"},
};

const std::string& usage() {
  static const std::string text = host::usage_text(kHead, kOptions);
  return text;
}

// A decimal count from `min` to `max`, or the usage error that names it.
long count_argument(const char* name, const std::string& text, unsigned min, unsigned max) {
  // With --effort 0 the value is below the minimum of 1, and the message reads "SECONDS must be 1
  // to 1000000: 0".
  const std::optional<unsigned> value = host::parse_count(text, max);
  if (!value || *value < min)
    refuse(std::string(name) + " must be " + std::to_string(min) + " to " + std::to_string(max) + ": " + text);
  return static_cast<long>(*value);
}

}  // namespace

void refuse(const std::string& what) { host::refuse_command_line("seqgen", what, usage()); }

Request read_request(int argc, char** argv) {
  const host::CommandLine line = host::standard_command_line(argc, argv, kOptions, "seqgen", usage());
  Request r;
  r.size_limit = audit::audit_size_limit(line.has("no-size-limit"));
  if (const host::GivenOption* effort = line.last("effort"))
    r.effort = count_argument("SECONDS", *effort->value, 1, kMaxEffort);
  r.jobs = host::jobs_option(line, kMaxJobs, "seqgen", usage());
  if (const host::GivenOption* command = line.last("factor-command")) {
    // An empty command is refused too, since the search finds no character in it either.
    if (command->value->find_first_not_of(" \t\n") == std::string::npos) refuse("--factor-command needs a command");
    r.factor_command = *command->value;
  }
  if (const host::GivenOption* above = line.last("factor-above")) {
    // Tests the field set just above, so this block must stay after it; the order of the two
    // options on the command line doesn't matter.
    if (!r.factor_command) refuse("--factor-above needs --factor-command");
    r.factor_above = static_cast<int>(count_argument("DIGITS", *above->value, 0, kMaxDigits));
  }
  const std::vector<std::string>& operands = line.operands;
  if (line.has("extend")) {
    r.extend = true;
    // Gathers every --extend, not just the last. The null test matters because a std::string can't
    // be made from a null pointer.
    for (const host::GivenOption& given : line.options)
      if (std::string(given.rule.long_name != nullptr ? given.rule.long_name : "") == "extend")
        r.files.push_back(*given.value);
    // Must come before the lines below: end() - 1 and back() need at least one operand.
    if (operands.empty()) refuse("--extend needs TERMS");
    // With "--extend a.alq b.alq 500", a.alq comes from the option, b.alq from the operands, and
    // 500 is TERMS.
    r.files.insert(r.files.end(), operands.begin(), operands.end() - 1);
    r.terms = static_cast<int>(count_argument("TERMS", operands.back(), 1, kMaxTerms));
    return r;
  }
  if (operands.empty()) refuse("START is missing");
  if (operands.size() > 2) refuse("unexpected argument '" + operands[2] + "'");
  // START is kept as text; its range isn't checked here.
  r.start = operands[0];
  if (operands.size() == 2) r.terms = static_cast<int>(count_argument("TERMS", operands[1], 1, kMaxTerms));
  return r;
}

}  // namespace seqgen
