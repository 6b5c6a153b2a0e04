// Command lines of the programs: short options (-n, -j 4, -j4), long options
// (--dry-run, --jobs 4, --jobs=4), "--" to end the options, and operands.
// Each program lists the options it takes; the parser says which were given
// with which values, or names the first thing that is wrong, so that every
// program refuses a bad command line the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct OptionRule {
  enum class Value {
    none,      // a switch: -n, --dry-run; "--dry-run=x" is refused
    required,  // -o FILE, -oFILE, --out FILE, --out=FILE
    // A count that may be left out: -j, -j4, -j 4, --jobs, --jobs=4,
    // --jobs 4. The next word is taken as the value only when it is all
    // digits, so "-j DIR" leaves DIR an operand.
    optional_count,
  };
  char short_name;        // '\0' when there is none
  const char* long_name;  // without the dashes; nullptr when there is none
  Value value;
  // What --help says of the option: the name of its value ("FILE") and one
  // line on what it does.
  const char* value_name = nullptr;
  const char* help = nullptr;
};

struct GivenOption {
  OptionRule rule;
  std::optional<std::string> value;  // as written; absent for a switch or a count left out
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;

  // Whether the option with this long name (or short name) was given.
  bool has(const char* long_name) const;
  // The last value given to the option, if any.
  const GivenOption* last(const char* long_name) const;
};

// Parses argv[1..argc-1] against `rules`. On a bad command line returns
// nullopt with `error` naming what is wrong ("unknown option --frob",
// "option --jobs needs a number, not 'x'"), without the program's name.
std::optional<CommandLine> parse_command_line(int argc, const char* const* argv,
                                              const std::vector<OptionRule>& rules, std::string& error);

// A count written as decimal digits, at most `max`; nullopt otherwise.
std::optional<unsigned> parse_count(const std::string& text, unsigned max);

// A program's usage: `head` (its synopsis and what it does, each line ending
// in "\n"), a blank line, and one line for each option of `rules` and for
// -h, --help and --version, the options' names in one column and what they
// do in the next:
//   "  -o, --output=FILE  write to FILE instead of standard output"
std::string usage_text(const char* head, const std::vector<OptionRule>& rules);

// The usual ends of a program's command-line handling: the usage on
// standard output with status 0 for -h and --help; "PROGRAM VERSION" on
// standard output with status 0 for --version; for a bad command line
// "PROGRAM: ERROR" and the usage on standard error with status 1.
[[noreturn]] void refuse_command_line(const char* program, const std::string& error, const std::string& usage);

// Parses with the options every program takes (-h, --help, --version)
// added to `rules`, the program's own options, and handles those: a bad
// command line, help and version end the program there. Otherwise the
// command line is returned; a program that takes no operands refuses any
// with refuse_command_line.
CommandLine standard_command_line(int argc, const char* const* argv, std::vector<OptionRule> rules,
                                  const char* program, const std::string& usage);

// The jobs that -j or --jobs (an optional_count named "jobs") asks for: N,
// or one per processor when N is 0 or left out, at most `max`; 1 when the
// option is not given. A value that is no count up to `max` is refused as
// refuse_command_line refuses.
unsigned jobs_option(const CommandLine& line, unsigned max, const char* program, const std::string& usage);

}  // namespace host
