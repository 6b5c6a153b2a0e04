/*
 * Turns argv into options and operands by matching each word against the caller's OptionRule
 * table, and builds the usage text from such a table too. parse_command_line only reports an
 * error, through nullopt and `error`; standard_command_line adds help and version, runs the parser
 * and ends the process on an error or on either of those two. Its caller therefore gets a command
 * line that is left to act on, from which jobs_option can read the number of jobs.
 */
#include "host/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/fatal.h"

#ifndef SEQAUDIT_VERSION
#define SEQAUDIT_VERSION "unknown"
#endif

namespace host {

namespace {

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The whole name must match: --job does not find a rule named "jobs".
const OptionRule* find_long(const std::vector<OptionRule>& rules, const std::string& name) {
  for (const OptionRule& rule : rules)
    if (rule.long_name != nullptr && name == rule.long_name) return &rule;
  return nullptr;
}

const OptionRule* find_short(const std::vector<OptionRule>& rules, char name) {
  for (const OptionRule& rule : rules)
    if (rule.short_name != '\0' && rule.short_name == name) return &rule;
  return nullptr;
}

// The given option carries a copy of its rule, so -h answers to "help" as well as to "h". An empty
// name already fails at name[0], because short_name is not '\0' there, and name[1] is not read.
bool same_option(const OptionRule& rule, const char* name) {
  if (rule.long_name != nullptr && std::strcmp(rule.long_name, name) == 0) return true;
  return rule.short_name != '\0' && name[0] == rule.short_name && name[1] == '\0';
}

constexpr OptionRule kHelp{'h', "help", OptionRule::Value::none, nullptr, "show this help and exit"};
constexpr OptionRule kVersion{'\0', "version", OptionRule::Value::none, nullptr, "show the version and exit"};

// "  -o, --output=FILE", "      --summary", "  -j, --jobs[=N]".
std::string option_names(const OptionRule& rule) {
  std::string s = "  ";
  // Without a short name, two blanks here and two more before the dashes stand in for "-o, ", so
  // that the long names line up.
  s += rule.short_name != '\0' ? std::string("-") + rule.short_name : "  ";
  if (rule.long_name != nullptr) {
    s += rule.short_name != '\0' ? ", --" : "  --";
    s += rule.long_name;
  }
  const std::string value = rule.value_name != nullptr ? rule.value_name : "VALUE";
  switch (rule.value) {
    case OptionRule::Value::none:
      break;
    case OptionRule::Value::required:
      s += (rule.long_name != nullptr ? "=" : " ") + value;
      break;
    case OptionRule::Value::optional_count:
      s += "[=" + value + "]";
      break;
  }
  return s;
}

}  // namespace

bool CommandLine::has(const char* name) const { return last(name) != nullptr; }

const GivenOption* CommandLine::last(const char* name) const {
  // Searched from the end, so a later option overrides an earlier one: -j2 -j4 gives 4.
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (same_option(it->rule, name)) return &*it;
  return nullptr;
}

std::optional<unsigned> parse_count(const std::string& text, unsigned max) {
  // Nine digits reach at most 999999999, so stoul cannot overflow and throw. Leading zeros count
  // towards the nine: 0000000004 is refused.
  if (!all_digits(text) || text.size() > 9) return std::nullopt;
  unsigned long value = std::stoul(text);
  if (value > max) return std::nullopt;
  return static_cast<unsigned>(value);
}

std::optional<CommandLine> parse_command_line(int argc, const char* const* argv,
                                              const std::vector<OptionRule>& rules, std::string& error) {
  CommandLine line;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" and an empty word are operands, and so is everything after "--".
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      line.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    // The value that follows as the next word, where the option may take it.
    auto next_word = [&](const OptionRule* rule) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      // Only an optional count looks at the word first. A required value takes whatever follows,
      // even a word that starts with a dash.
      if (rule->value == OptionRule::Value::optional_count && !all_digits(argv[i + 1])) return std::nullopt;
      // Advancing the outer loop's index consumes the word, so it is not parsed again as an
      // operand.
      return std::string(argv[++i]);
    };
    if (arg[1] == '-') {
      const std::size_t eq = arg.find('=');
      // For --jobs=4 the "=" is at 6, so the name is the 4 characters from 2, and the value starts
      // at 7. With --jobs= the value is present but empty, which is not the same as left out.
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const OptionRule* rule = find_long(rules, name);
      if (rule == nullptr) {
        error = "unknown option --" + name;
        return std::nullopt;
      }
      GivenOption given{*rule, std::nullopt};
      if (eq != std::string::npos) {
        if (rule->value == OptionRule::Value::none) {
          error = "option --" + name + " takes no value";
          return std::nullopt;
        }
        given.value = arg.substr(eq + 1);
      } else if (rule->value != OptionRule::Value::none) {
        given.value = next_word(rule);
        if (!given.value && rule->value == OptionRule::Value::required) {
          error = "option --" + name + " needs a value";
          return std::nullopt;
        }
      }
      line.options.push_back(given);
      continue;
    }
    // A cluster of short switches (-nq), the last of which may take a value
    // written after it (-j4) or as the next word.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const OptionRule* rule = find_short(rules, arg[k]);
      if (rule == nullptr) {
        error = std::string("unknown option -") + arg[k];
        return std::nullopt;
      }
      GivenOption given{*rule, std::nullopt};
      if (rule->value != OptionRule::Value::none) {
        if (k + 1 < arg.size()) {
          // The rest of the word is the value as it stands, digits or not: -nj4 gives n and then j
          // with "4", while -j=4 gives j the value "=4".
          given.value = arg.substr(k + 1);
        } else {
          given.value = next_word(rule);
          if (!given.value && rule->value == OptionRule::Value::required) {
            error = std::string("option -") + arg[k] + " needs a value";
            return std::nullopt;
          }
        }
        line.options.push_back(given);
        break;
      }
      line.options.push_back(given);
    }
  }
  return line;
}

std::string usage_text(const char* head, const std::vector<OptionRule>& rules) {
  std::vector<OptionRule> all = rules;
  all.push_back(kHelp);
  all.push_back(kVersion);
  std::size_t width = 0;
  // The widest names set the column, so the padding below is at least 2 and its unsigned
  // subtraction cannot wrap.
  for (const OptionRule& rule : all) width = std::max(width, option_names(rule).size());
  std::string s = std::string(head) + "\n";
  for (const OptionRule& rule : all) {
    const std::string names = option_names(rule);
    s += names + std::string(width + 2 - names.size(), ' ') + (rule.help != nullptr ? rule.help : "") + "\n";
  }
  return s;
}

void refuse_command_line(const char* program, const std::string& error, const std::string& usage) {
  std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), usage.c_str());
  fatal_exit(1);
}

CommandLine standard_command_line(int argc, const char* const* argv, std::vector<OptionRule> rules,
                                  const char* program, const std::string& usage) {
  rules.push_back(kHelp);
  rules.push_back(kVersion);
  std::string error;
  std::optional<CommandLine> line = parse_command_line(argc, argv, rules, error);
  if (!line) refuse_command_line(program, error, usage);
  // Reached only after the whole line has parsed: a bad option anywhere wins over --help, and help
  // wins over --version.
  if (line->has("help")) {
    std::fputs(usage.c_str(), stdout);
    fatal_exit(0);
  }
  if (line->has("version")) {
    std::printf("%s %s\n", program, SEQAUDIT_VERSION);
    fatal_exit(0);
  }
  return *line;
}

}  // namespace host

namespace host {

unsigned jobs_option(const CommandLine& line, unsigned max, const char* program, const std::string& usage) {
  const GivenOption* jobs = line.last("jobs");
  if (jobs == nullptr) return 1;
  if (jobs->value) {
    const std::optional<unsigned> n = parse_count(*jobs->value, max);
    if (!n)
      refuse_command_line(program,
                          "the number of jobs must be 0 to " + std::to_string(max) + ", not '" + *jobs->value + "'",
                          usage);
    // An explicit 0 falls through to the processor count, as a missing value does.
    if (*n > 0) return *n;
  }
  const unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when it cannot tell, which becomes 1. With 16 processors and
  // a `max` of 8 the result is 8.
  return processors == 0 ? 1 : processors < max ? processors : max;
}

}  // namespace host
