// Running a command of the user's: /bin/sh -c COMMAND in a process group of
// its own, given its input on a pipe and values in its environment, its
// output collected, within a time and for as long as nobody asks to stop.
// Values reach the command only as its input and its environment, never
// inside the command's text, so that no value is ever read by the shell as
// part of a command.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct CommandRun {
  enum class End {
    exited,       // `status` is its exit status
    signalled,    // `status` is the signal that ended it
    timed_out,    // it ran longer than it was given and was ended
    stopped,      // the caller asked to stop, and it was ended
    too_much,     // it printed more than the limit, and was ended
    not_started,  // `status` is the errno that said why
  };
  End end = End::not_started;
  int status = 0;
  std::string out;  // what it wrote to standard output
  std::string err;  // what it wrote to standard error
};

// Runs `command` by /bin/sh -c with `input` on its standard input (then
// closed) and the variables of `environment` added to the program's own,
// replacing any of the same name; SIGPIPE is left to its default for it.
// `seconds` (0 or less: no limit) bounds its time; `stop` is asked every
// tenth of a second. A command that runs too long, prints more than `limit`
// bytes on its two outputs together, or is stopped is ended with its whole
// process group (SIGTERM, then SIGKILL after a second). Processes that it
// leaves behind when it ends by itself are left alone, but what they print
// is no longer read. Safe to call from several threads at once.
CommandRun run_shell_command(const std::string& command, const std::string& input,
                             const std::vector<std::pair<std::string, std::string>>& environment, double seconds,
                             const std::function<bool()>& stop, std::size_t limit);

}  // namespace host
