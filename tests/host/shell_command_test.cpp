// A command of the user's run by the host: what it is given, what it prints,
// and how it is ended when it runs too long, prints too much or is stopped.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/shell_command.h"

namespace {

using End = host::CommandRun::End;

TEST(ShellCommand, GetsItsInputAndEnvironmentAndItsOutputsAreRead) {
  const host::CommandRun run = host::run_shell_command(
      "read line; echo \"in: $line\"; echo \"N: $N\"; echo \"kept: $HOME\" >&2; exit 4", "12345\n",
      {{"N", "67890"}, {"HOME", "replaced"}}, 10, {}, 1 << 20);
  EXPECT_EQ(run.end, End::exited);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, "in: 12345\nN: 67890\n");
  EXPECT_EQ(run.err, "kept: replaced\n");
}

TEST(ShellCommand, AValueInTheEnvironmentIsNeverReadAsCommandText) {
  const host::CommandRun run =
      host::run_shell_command("printf '%s\\n' \"$N\"", "", {{"N", "1; echo injected $(echo x)"}}, 10, {}, 1 << 20);
  EXPECT_EQ(run.end, End::exited);
  EXPECT_EQ(run.out, "1; echo injected $(echo x)\n");
}

TEST(ShellCommand, ACommandThatDoesNotReadItsInputEndsTheRunNoOtherWay) {
  // Far more than a pipe holds: the writes meet a closed pipe, which must
  // not end the calling program by SIGPIPE.
  const host::CommandRun run = host::run_shell_command("exit 0", std::string(1 << 22, '7'), {}, 10, {}, 1 << 20);
  EXPECT_EQ(run.end, End::exited);
  EXPECT_EQ(run.status, 0);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE left waiting";
}

TEST(ShellCommand, ItIsEndedWhenItRunsTooLongPrintsTooMuchOrIsStopped) {
  std::atomic<bool> stop{false};
  struct Case {
    const char* what;
    std::string command;
    double seconds;
    bool stopped;
    End end;
  } cases[] = {
      {"too long", "sleep 60", 0.3, false, End::timed_out},
      // What it started in its group goes with it, or reading would wait
      // for the sleep that holds its output open.
      {"too long, a child holding the output", "sleep 60 & sleep 60", 0.3, false, End::timed_out},
      {"too much", "yes 1", 0, false, End::too_much},
      {"stopped", "sleep 60", 0, true, End::stopped},
      {"a signal", "kill -TERM $$", 0, false, End::signalled},
      // Its end is the end: a child of its own that still holds the output
      // is not waited for.
      {"ended, a child holding the output", "sleep 60 & echo $!", 30, false, End::exited},
      {"no shell command at all", "exec /nonexistent/engine", 0, false, End::exited},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stop = false;
    std::thread stopper;
    if (c.stopped) {
      stopper = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
      });
    }
    const host::CommandRun run =
        host::run_shell_command(c.command, "", {}, c.seconds, [&] { return stop.load(); }, 1 << 16);
    if (stopper.joinable()) stopper.join();
    EXPECT_EQ(run.end, c.end);
    if (c.end == End::signalled) {
      EXPECT_EQ(run.status, SIGTERM);
    }
    if (c.end == End::too_much) {
      EXPECT_GT(run.out.size(), 1u << 16);
    }
    if (std::string(c.what) == "no shell command at all") {
      EXPECT_EQ(run.status, 127);
    }
    if (c.end == End::exited && c.seconds > 0) {
      // The child it left is the test's to end.
      const pid_t left = static_cast<pid_t>(std::stol(run.out));
      EXPECT_GT(left, 0);
      if (left > 0) kill(left, SIGKILL);
    }
  }
}

}  // namespace
