// The keyboard of the host layer on a real pseudo-terminal: keys are read
// one by one without echo, the terminal is given back however the program
// ends, and input that is no terminal of the program's own has no keys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "host/fatal.h"
#include "host/keyboard.h"

namespace {

// A pseudo-terminal whose slave side a child takes as its controlling
// terminal and standard input. The test keeps the master (the keyboard and
// screen) and a descriptor of the slave to read its modes.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    name_ = ptsname(master_);
    slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) std::abort();
  }
  ~Terminal() {
    close(slave_);
    close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // In the child: a new session with this terminal as its controlling one,
  // so the child is in its foreground.
  void attach_child() const {
    setsid();
    int fd = open(name_.c_str(), O_RDWR);
    if (fd < 0) _exit(90);
    dup2(fd, STDIN_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(fd);
    close(null);
    close(master_);
    close(slave_);
  }

  void type(const std::string& keys) const {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  }

  // Whatever the terminal sent back to the screen, after a short wait.
  std::string screen() const {
    std::string s;
    struct pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, 100) > 0 && (fd.revents & POLLIN) != 0) {
      char buf[64];
      ssize_t k = read(master_, buf, sizeof buf);
      if (k <= 0) break;
      s.append(buf, static_cast<std::size_t>(k));
    }
    return s;
  }

  tcflag_t line_modes() const {
    struct termios t;
    if (tcgetattr(slave_, &t) != 0) std::abort();
    return t.c_lflag & (ICANON | ECHO);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

// A pipe the child reports on, one byte per event.
class Channel {
 public:
  Channel() {
    if (pipe(fds_) != 0) std::abort();
  }
  ~Channel() {
    close(fds_[0]);
    close(fds_[1]);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  void send(char c) const {
    if (write(fds_[1], &c, 1) != 1) _exit(91);
  }
  // The next byte, or -1 when none comes within a few seconds.
  int receive() const {
    struct pollfd fd{fds_[0], POLLIN, 0};
    char c;
    if (poll(&fd, 1, 5000) <= 0 || read(fds_[0], &c, 1) != 1) return -1;
    return static_cast<unsigned char>(c);
  }

 private:
  int fds_[2];
};

// Polls until a key is waiting, as Pollard rho does between batches.
int next_key() {
  for (int i = 0; i < 5000; ++i) {
    if (host::key_waiting()) return host::read_key();
    usleep(1000);
  }
  return -1;
}

constexpr tcflag_t kCooked = ICANON | ECHO;

struct Ending {
  const char* name;
  std::function<void(const Terminal&, pid_t)> end;  // run by the test
  int expected_signal;                               // 0: exited normally
  int expected_status = 0;                           // the exit status then
};

TEST(Keyboard, ReadsKeysWithoutEchoAndGivesTheTerminalBackHoweverTheProgramEnds) {
  const Ending endings[] = {
      {"exit", [](const Terminal& t, pid_t) { t.type("q"); }, 0},
      {"SIGTERM", [](const Terminal&, pid_t pid) { kill(pid, SIGTERM); }, SIGTERM},
      {"Ctrl-C typed", [](const Terminal& t, pid_t) { t.type("\x03"); }, SIGINT},
      {"SIGHUP", [](const Terminal&, pid_t pid) { kill(pid, SIGHUP); }, SIGHUP},
      {"abort", [](const Terminal& t, pid_t) { t.type("a"); }, 0, 3},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    Terminal terminal;
    ASSERT_EQ(terminal.line_modes(), kCooked);
    Channel channel;
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      terminal.attach_child();
      // The first poll takes the terminal: nothing is waiting yet.
      channel.send(host::key_waiting() ? 'y' : 'n');
      channel.send(static_cast<char>(next_key()));
      channel.send(static_cast<char>(next_key()));
      // 'q' asks for a normal end, 'a' for the abnormal one that runs no
      // exit handlers; otherwise wait to be ended.
      const int last = next_key();
      if (last == 'q') std::exit(0);
      if (last == 'a') host::abort_program();
      for (;;) pause();
    }
    EXPECT_EQ(channel.receive(), 'n');
    EXPECT_EQ(terminal.line_modes(), 0u) << "unbuffered and without echo while it runs";
    terminal.type("x");
    EXPECT_EQ(channel.receive(), 'x');
    terminal.type("\x1b");
    EXPECT_EQ(channel.receive(), host::kEscapeKey);
    EXPECT_EQ(terminal.screen(), "") << "no key is echoed";

    ending.end(terminal, pid);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (ending.expected_signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ending.expected_status) << status;
    } else {
      // The signal still ends the program as it would have.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.expected_signal) << status;
    }
    EXPECT_EQ(terminal.line_modes(), kCooked);
  }
}

TEST(Keyboard, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
  // Job control as under a shell: the child plays the shell, the grandchild
  // is the program, run in the foreground in a process group of its own.
  Terminal terminal;
  Channel to_test;
  Channel to_shell;
  std::fflush(nullptr);
  pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    terminal.attach_child();
    pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      while (tcgetpgrp(STDIN_FILENO) != getpgrp()) usleep(1000);
      host::key_waiting();
      to_test.send('r');
      to_test.send(static_cast<char>(next_key()));
      std::exit(0);
    }
    setpgid(program, program);
    tcsetpgrp(STDIN_FILENO, program);
    int status = 0;
    if (waitpid(program, &status, WUNTRACED) != program || !WIFSTOPPED(status)) _exit(95);
    to_test.send('s');
    if (to_shell.receive() != 'c') _exit(96);
    kill(program, SIGCONT);
    if (waitpid(program, &status, 0) != program) _exit(97);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 98);
  }
  ASSERT_EQ(to_test.receive(), 'r');
  EXPECT_EQ(terminal.line_modes(), 0u);
  terminal.type("\x1a");  // Ctrl-Z
  EXPECT_EQ(to_test.receive(), 's');
  EXPECT_EQ(terminal.line_modes(), kCooked) << "stopped, the terminal is as it was before";
  to_shell.send('c');
  for (int i = 0; i < 2000 && terminal.line_modes() != 0u; ++i) usleep(1000);
  EXPECT_EQ(terminal.line_modes(), 0u) << "continued in the foreground, it takes the terminal again";
  terminal.type("k");
  EXPECT_EQ(to_test.receive(), 'k');
  int status = 0;
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(terminal.line_modes(), kCooked);
}

TEST(Keyboard, InputThatIsNoTerminalHasNoKeys) {
  // A pipe with an ESC in it: it is data, not a key.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[0], STDIN_FILENO);
    const bool waiting = host::key_waiting();
    const int key = host::read_key();
    char c;
    // The byte is still in the pipe: nothing was read from it.
    const bool left = read(STDIN_FILENO, &c, 1) == 1 && c == '\x1b';
    _exit(!waiting && key == -1 && left ? 0 : 1);
  }
  close(fds[0]);
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Keyboard, ABackgroundProgramLeavesTheTerminalAlone) {
  // Changing the terminal's modes from the background would stop the
  // program (SIGTTOU); it must see no keys and go on instead.
  Terminal terminal;
  std::fflush(nullptr);
  pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    terminal.attach_child();
    pid_t background = fork();
    if (background == 0) {
      setpgid(0, 0);
      _exit(host::key_waiting() || host::read_key() != -1 ? 1 : 0);
    }
    int status = 0;
    // A stopped child would be reported here rather than hang the test.
    if (waitpid(background, &status, WUNTRACED) != background) _exit(92);
    if (WIFSTOPPED(status)) {
      kill(background, SIGKILL);
      _exit(93);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 94);
  }
  int status = 0;
  ASSERT_EQ(waitpid(leader, &status, 0), leader);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(terminal.line_modes(), kCooked);
}

}  // namespace
