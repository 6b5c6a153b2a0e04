// The command-line parser every program uses: options short and long, with
// and without values, grouped, "--" ending them, and the operands; counts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"

namespace {

using host::OptionRule;

const std::vector<OptionRule> kRules = {{'j', "jobs", OptionRule::Value::optional_count},
                                        {'n', "dry-run", OptionRule::Value::none},
                                        {'o', "output", OptionRule::Value::required}};

// The parse written out: "j=4 n o=F | A B" (a count left out is "j").
std::string parsed(const std::vector<std::string>& words) {
  std::vector<const char*> argv = {"prog"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  std::string error;
  std::optional<host::CommandLine> line =
      host::parse_command_line(static_cast<int>(argv.size()), argv.data(), kRules, error);
  if (!line) return "error: " + error;
  std::string text;
  for (const host::GivenOption& o : line->options) {
    text += std::string(1, o.rule.short_name);
    if (o.value) text += "=" + *o.value;
    text += " ";
  }
  text += "|";
  for (const std::string& operand : line->operands) text += " " + operand;
  return text;
}

TEST(CommandLine, ParserTable) {
  struct Row {
    std::vector<std::string> words;
    std::string parse;
  };
  const Row rows[] = {
      {{}, "|"},
      {{"a", "b"}, "| a b"},
      {{"-n", "a", "--dry-run"}, "n n | a"},
      {{"-j"}, "j |"},
      {{"-j", "4"}, "j=4 |"},
      {{"-j4", "4"}, "j=4 | 4"},
      {{"-j", "dir"}, "j | dir"},       // a count is taken only when it is digits
      {{"-j", "-n"}, "j n |"},
      {{"--jobs", "8", "d"}, "j=8 | d"},
      {{"--jobs=x"}, "j=x |"},          // the program judges the value
      {{"--jobs="}, "j= |"},
      {{"-nj4"}, "n j=4 |"},
      {{"-nj", "4"}, "n j=4 |"},
      {{"-o", "-n"}, "o=-n |"},         // a required value is the next word, whatever it is
      {{"-oF"}, "o=F |"},
      {{"--output=a=b"}, "o=a=b |"},
      {{"--", "-n", "--jobs"}, "| -n --jobs"},
      {{"-", "--"}, "| -"},
      {{"--frob"}, "error: unknown option --frob"},
      {{"--frob=1"}, "error: unknown option --frob"},
      {{"-x"}, "error: unknown option -x"},
      {{"-nx"}, "error: unknown option -x"},
      {{"-j", "-1"}, "error: unknown option -1"},
      {{"--dry-run=1"}, "error: option --dry-run takes no value"},
      {{"-o"}, "error: option -o needs a value"},
      {{"--output"}, "error: option --output needs a value"},
      {{"--jobs-"}, "error: unknown option --jobs-"},
  };
  for (const Row& row : rows) {
    std::string shown;
    for (const std::string& w : row.words) shown += "[" + w + "]";
    EXPECT_EQ(parsed(row.words), row.parse) << shown;
  }
}

TEST(CommandLine, Counts) {
  EXPECT_EQ(host::parse_count("0", 256), 0u);
  EXPECT_EQ(host::parse_count("0256", 256), 256u);
  EXPECT_EQ(host::parse_count("257", 256), std::nullopt);
  EXPECT_EQ(host::parse_count("99999999999999999999", 256), std::nullopt);
  EXPECT_EQ(host::parse_count("", 256), std::nullopt);
  EXPECT_EQ(host::parse_count("+4", 256), std::nullopt);
  EXPECT_EQ(host::parse_count("4 ", 256), std::nullopt);
}

}  // namespace
