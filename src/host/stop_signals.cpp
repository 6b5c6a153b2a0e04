/*
 * Records the first stop signal in a flag that the program polls, and later ends the program by a
 * signal it is given.
 */
#include "stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

#include "keyboard.h"

namespace host {

namespace {

volatile sig_atomic_t caught = 0;

void note(int sig) {
  if (caught == 0) caught = sig;
}

}  // namespace

void catch_stop_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old{};
    // With no new action given, sigaction only reports the present one.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action{};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
  }
}

int stop_signal() { return caught; }

void end_by_signal(int signal) {
  std::fflush(stdout);
  std::fflush(stderr);
  restore_terminal();
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The default action must be back and the signal unblocked before raise, or it would be noted
  // again or left pending.
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Only reached if the signal cannot end the program after all.
  _exit(128 + signal);
}

}  // namespace host
