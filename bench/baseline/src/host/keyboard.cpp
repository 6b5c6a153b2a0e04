#include "keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host {

namespace {

bool (*substitute_waiting)() = nullptr;
int (*substitute_read)() = nullptr;

// Terminal state. Everything a signal handler touches is set up before the
// handlers are installed and is only read there.
bool probed = false;
bool terminal = false;
struct termios cooked;
struct termios raw;
volatile sig_atomic_t raw_applied = 0;

// Changing the mode of the terminal from the background would stop the
// program (SIGTTOU); reading from it too (SIGTTIN).
bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void apply_raw() {
  if (raw_applied == 0 && in_foreground() && tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    raw_applied = 1;
  }
}

void restore_at_exit() { restore_terminal(); }

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGALRM};

void on_ending_signal(int sig) {
  int saved_errno = errno;
  restore_terminal();
  // The handler was installed with SA_RESETHAND: the signal, raised again,
  // is delivered with its default action once this handler returns.
  raise(sig);
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags);

void on_stop(int) {
  int saved_errno = errno;
  restore_terminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued: take the stop over again for the next time.
  install(SIGTSTP, on_stop, 0);
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  // Whoever had the terminal meanwhile (the shell, after a stop by SIGSTOP
  // that nobody saw coming) may have set its own modes.
  raw_applied = 0;
  apply_raw();
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags | SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// A signal the program was started with ignored (nohup) stays ignored.
bool left_default(int sig) {
  struct sigaction old{};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL;
}

void take_terminal() {
  probed = true;
  if (isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &cooked) != 0) return;
  terminal = true;
  raw = cooked;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  std::atexit(restore_at_exit);
  for (int sig : kEndingSignals) {
    if (left_default(sig)) install(sig, on_ending_signal, SA_RESETHAND);
  }
  if (left_default(SIGTSTP)) install(SIGTSTP, on_stop, 0);
  if (left_default(SIGCONT)) install(SIGCONT, on_continue, 0);
}

}  // namespace

void restore_terminal() {
  if (raw_applied != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
    raw_applied = 0;
  }
}

namespace {

bool terminal_ready() {
  if (!probed) take_terminal();
  if (!terminal || !in_foreground()) return false;
  apply_raw();
  return raw_applied != 0;
}

enum class Input { ready, none, gone };

Input poll_input(int timeout_ms) {
  struct pollfd fd{STDIN_FILENO, POLLIN, 0};
  int k;
  do {
    k = poll(&fd, 1, timeout_ms);
  } while (k < 0 && errno == EINTR);
  if (k < 0) return Input::gone;
  if ((fd.revents & POLLIN) != 0) return Input::ready;
  // A hung-up terminal never has a key again; waiting for one would spin.
  return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? Input::gone : Input::none;
}

}  // namespace

bool key_waiting() {
  if (substitute_waiting != nullptr) return substitute_waiting();
  // poll, not read, decides: it never blocks, even if the terminal was put
  // back into line mode behind the program's back.
  return terminal_ready() && poll_input(0) == Input::ready;
}

int read_key() {
  if (substitute_read != nullptr) return substitute_read();
  while (terminal_ready()) {
    Input input = poll_input(-1);
    if (input == Input::gone) break;
    if (input == Input::none) continue;
    unsigned char c;
    ssize_t k = read(STDIN_FILENO, &c, 1);
    if (k == 1) return c;
    if (k == 0 || (k < 0 && errno != EINTR && errno != EAGAIN)) break;
  }
  return -1;
}

void set_key_source(bool (*waiting)(), int (*read)()) {
  substitute_waiting = waiting;
  substitute_read = read;
}

void reset_key_source() { set_key_source(nullptr, nullptr); }

}  // namespace host
