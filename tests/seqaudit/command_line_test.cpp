// Command lines: what seqaudit and primegen do with good and bad ones. A
// command line that is refused, or that asks for help or the version,
// audits nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sequence_oracle.h"

namespace {

using audittest::Workdir;
using testsupport::RunResult;

// What a run prints for an empty 265367.alq: 263 * 1009 = 265367, so term 0 gets both primes
// inserted. The third line is the run's own line for the term, which goes to standard output but
// not to checklog.txt.
const std::string kRepairLines = "265367:0 Factor inserted: 263\n265367:0 Factor inserted: 1009\n265367:0\n";

// Asks the built program for its usage, so that the rows below compare with its current text and
// not with a copy kept here. The exit status is not looked at: each caller asserts the first line
// of the text instead, which an empty or failed answer does not pass.
std::string usage_of(const std::string& program) {
  testsupport::RunOptions options;
  options.args = {"--help"};
  return testsupport::run(testsupport::built(program), options).out;
}

// Every row runs in a fresh directory that holds one empty sequence file, so whether the run
// audited can be read off the disk as well as from its status and its two outputs.
TEST(CommandLine, SeqauditGoodAndBadCommandLines) {
  const std::string usage = usage_of("seqaudit");
  ASSERT_EQ(usage.rfind("Usage: seqaudit [OPTIONS] [DIR...]\n", 0), 0u) << usage;
  const std::string version = std::string("seqaudit ") + SEQAUDIT_VERSION + "\n";
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;  // its first line, when refused; the usage follows
    bool audits;
  };
  // The rows sit on the edges of what is taken: 256 jobs pass and 257 do not. 99999999999999999999
  // is above 2^64 by itself, while 17179869184G gets there only by its suffix: 2^34 * 2^30 = 2^64,
  // one more than 64 bits hold. Arguments count from left to right: -n before --help still gives
  // the help, but an unknown -x before it is refused.
  const Row rows[] = {
      {{}, 0, kRepairLines, "", true},
      {{"-j"}, 0, kRepairLines, "", true},
      {{"-j", "0"}, 0, kRepairLines, "", true},
      {{"--jobs=3"}, 0, kRepairLines, "", true},
      {{"-j256"}, 0, kRepairLines, "", true},
      {{"--no-size-limit"}, 0, kRepairLines, "", true},
      {{"--memory=1"}, 0, kRepairLines, "", true},
      {{"--memory", "64K", "-j", "2"}, 0, kRepairLines, "", true},
      {{"--memory=3g"}, 0, kRepairLines, "", true},
      {{"--", "."}, 0, kRepairLines, "", true},
      {{"--help"}, 0, usage, "", false},
      {{"-h"}, 0, usage, "", false},
      {{"-n", "--help"}, 0, usage, "", false},
      {{"--version"}, 0, version, "", false},
      {{"--frob"}, 1, "", "seqaudit: unknown option --frob\n", false},
      {{"-x", "--help"}, 1, "", "seqaudit: unknown option -x\n", false},
      {{"--help=me"}, 1, "", "seqaudit: option --help takes no value\n", false},
      {{"-jx"}, 1, "", "seqaudit: the number of jobs must be 0 to 256, not 'x'\n", false},
      {{"--jobs=257"}, 1, "", "seqaudit: the number of jobs must be 0 to 256, not '257'\n", false},
      {{"--jobs="}, 1, "", "seqaudit: the number of jobs must be 0 to 256, not ''\n", false},
      {{"--dry-run=no"}, 1, "", "seqaudit: option --dry-run takes no value\n", false},
      {{"--no-size-limit=1"}, 1, "", "seqaudit: option --no-size-limit takes no value\n", false},
      {{"--memory=0"}, 1, "", "seqaudit: the memory must be a number of bytes, not '0'\n", false},
      {{"--memory=1T"}, 1, "", "seqaudit: the memory must be a number of bytes, not '1T'\n", false},
      {{"--memory=1MB"}, 1, "", "seqaudit: the memory must be a number of bytes, not '1MB'\n", false},
      {{"--memory=-1"}, 1, "", "seqaudit: the memory must be a number of bytes, not '-1'\n", false},
      {{"--memory=99999999999999999999"}, 1, "",
       "seqaudit: the memory must be a number of bytes, not '99999999999999999999'\n", false},
      {{"--memory=17179869184G"}, 1, "", "seqaudit: the memory must be a number of bytes, not '17179869184G'\n",
       false},
  };
  for (const Row& row : rows) {
    std::string shown;
    // Brackets keep the arguments apart in a failure message, so that "-j" "0" is not taken for
    // "-j0".
    for (const std::string& a : row.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    Workdir dir;
    dir.put("265367.alq", "");
    testsupport::RunOptions options;
    options.args = row.args;
    RunResult r = dir.run(options);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, row.out);
    if (row.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      // Compared whole, not searched: a refusal is its one message and then the usage, with
      // nothing else on standard error.
      EXPECT_EQ(r.err, row.err + usage);
    }
    // Two traces of an audit, which must agree: deb.txt appears, and the empty sequence file is
    // filled. A refused command line, or one that asks for help, leaves neither.
    EXPECT_EQ(dir.has("deb.txt"), row.audits);
    EXPECT_EQ(dir.get("265367.alq").empty(), !row.audits);
  }
}

TEST(CommandLine, Primegen) {
  const std::string usage = usage_of("primegen");
  ASSERT_EQ(usage.rfind("Usage: primegen\n", 0), 0u) << usage;
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    bool writes;
  };
  // Unlike the rows for seqaudit, err holds the whole of standard error here, usage included.
  // After "--" even --help is an ordinary argument, and primegen takes none.
  const Row rows[] = {
      {{"--version"}, 0, std::string("primegen ") + SEQAUDIT_VERSION + "\n", "", false},
      {{"-h"}, 0, usage, "", false},
      {{"x"}, 1, "", "primegen: unexpected argument 'x'\n" + usage, false},
      {{"--", "--help"}, 1, "", "primegen: unexpected argument '--help'\n" + usage, false},
      {{"-n"}, 1, "", "primegen: unknown option -n\n" + usage, false},
  };
  for (const Row& row : rows) {
    // Names the row by its first argument, so a row added here needs at least one.
    SCOPED_TRACE(row.args[0]);
    // The check for primetab.bin at the end means something only if the directory starts without
    // one.
    Workdir dir(false);
    testsupport::RunOptions options;
    options.args = row.args;
    RunResult r = dir.run_program(testsupport::built("primegen"), options);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(dir.has("primetab.bin"), row.writes);
  }
}

}  // namespace

namespace {

// The option names in `text`: every word that begins with "-" or "--" and a
// letter, a short option by its one letter ("-j4" is -j), a long one up to
// its value ("--memory=BYTES" is --memory).
std::set<std::string> option_names(const std::string& text) {
  std::set<std::string> names;
  // The character before the dashes must be no dash, letter or digit, so the "-run" inside
  // "--dry-run" is not taken for an option of its own. The name ends at the first character that
  // is neither a letter nor a dash, such as "=" or "[".
  static const std::regex word(R"((^|[^-A-Za-z0-9])(--?)([A-Za-z][A-Za-z-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    const std::string dashes = (*it)[2];
    const std::string name = (*it)[3];
    // With one dash only the first letter is the option and the rest is its value: "-jN" gives -j,
    // while "--jobs" stays whole.
    names.insert(dashes + (dashes.size() == 1 ? name.substr(0, 1) : name));
  }
  return names;
}

// The OPTIONS section of a manual page, its entries' first lines (those
// after .TP) with the roff escapes taken out.
std::string manual_option_lines(const std::string& page) {
  std::string lines;
  std::istringstream in(page);
  bool in_options = false;
  bool after_tp = false;
  for (std::string line; std::getline(in, line);) {
    // Each section heading sets the flag anew, so the heading after OPTIONS ends the section.
    if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
    if (!in_options) continue;
    if (after_tp) {
      // A font escape becomes a space and does not just vanish: option_names needs a character
      // before the dash that is no letter. "\fB\-j\fR" turns into " \-j " here and into " -j " by
      // the next loop, since the pattern knows only the plain dash.
      for (const char* escape : {"\\fI", "\\fR", "\\fB"}) {
        for (std::size_t at; (at = line.find(escape)) != std::string::npos;) line.replace(at, 3, 1, ' ');
      }
      for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, 1, '-');
      lines += line + "\n";
    }
    // Set last, so that the test above sees whether the line before this one was .TP.
    after_tp = line == ".TP";
  }
  return lines;
}

// The first column of --help's option lines.
std::string help_option_lines(const std::string& usage) {
  std::string lines;
  std::istringstream in(usage);
  for (std::string line; std::getline(in, line);) {
    // Two indents begin an option line: two spaces before a short name, six before an option that
    // has only a long one. The line is cut at the first double space after its dash, so options
    // named in the description are not counted. Without such a gap the whole line is kept.
    if (line.rfind("  -", 0) == 0 || line.rfind("      --", 0) == 0)
      lines += line.substr(0, line.find("  ", line.find('-'))) + "\n";
  }
  return lines;
}

// The two sets must be equal, so an option missing on either side fails.
TEST(Manuals, EveryProgramsHelpAndManualListTheSameOptions) {
  for (const char* program : {"seqaudit", "seqgen", "seqdump", "seqload", "primegen"}) {
    SCOPED_TRACE(program);
    testsupport::RunOptions o;
    o.args = {"--help"};
    const RunResult r = testsupport::run(testsupport::built(program), o);
    ASSERT_EQ(r.status, 0);
    const std::set<std::string> help = option_names(help_option_lines(r.out));
    // Also keeps the comparison below from passing on two empty sets, should neither text yield an
    // option.
    EXPECT_TRUE(help.count("--help") == 1 && help.count("--version") == 1) << r.out;
    const std::string page =
        testsupport::read_file(std::string(SEQAUDIT_SOURCE_DIR) + "/man/" + program + ".1");
    EXPECT_EQ(option_names(manual_option_lines(page)), help) << r.out;
    // Every option line says what the option does, on that one line.
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("  -", 0) != 0 && line.rfind("      --", 0) != 0) continue;
      // The same gap that ends the first column in help_option_lines: it must exist, and something
      // other than spaces must follow it.
      const std::size_t gap = line.find("  ", line.find('-'));
      EXPECT_NE(gap, std::string::npos) << line;
      if (gap != std::string::npos) {
        EXPECT_NE(line.find_first_not_of(' ', gap), std::string::npos) << line;
      }
      EXPECT_LE(line.size(), 79u) << line;
    }
  }
}

}  // namespace

namespace {

TEST(Examples, TheScriptAuditsACopyAndLeavesNothingInTheTemporaryDirectory) {
  testsupport::TempDir tmp;
  testsupport::RunOptions o;
  o.cwd = SEQAUDIT_SOURCE_DIR;
  o.args = {"scripts/run-examples.sh"};
  // TMPDIR is a fresh directory of this test, so anything found in it at the end was left by this
  // run.
  o.environment = {{"SEQAUDIT", testsupport::built("seqaudit")}, {"TMPDIR", tmp.path()}};
  const RunResult r = testsupport::run("/bin/bash", o);
  EXPECT_EQ(r.status, 0) << r.err;
  // What the README shows of it.
  EXPECT_NE(r.out.find("2058:107 Missing factor > 2^16 (file left as it was)\n2058:107\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("265367.alq: rewritten, 0 -> 8 bytes"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
