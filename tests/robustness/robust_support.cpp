/*
 * Starts the built program in a forked child and follows it through a pipe on its standard output.
 * The constructor leaves a running process; await_lines and finish both pull output through
 * read_some into one growing buffer, so lines read while waiting are still in the final outcome.
 * kill_now only sends the signal, and finish or the destructor must still reap the process.
 */
#include "robust_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace robust {

const std::string& prime_table() {
  static const std::string bytes = testsupport::read_file(testsupport::built("primetab.bin"));
  return bytes;
}

Workspace::Workspace() {
  std::filesystem::create_directories(outside());
  // The program may run as an unprivileged user.
  ::chmod(outside().c_str(), 0777);
}

Child::Child(const Launch& launch) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    // A failed setup leaves with 126 and a failed exec with 127, so a test sees either as an exit
    // status; _exit keeps the forked copy of the test from running its exit handlers.
    if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
    if (launch.as_nobody && ::geteuid() == 0) {
      struct passwd* pw = ::getpwnam("nobody");
      // The group goes first: once the user id is given up, the process may no longer change its
      // group.
      if (pw == nullptr || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) ::_exit(126);
    }
    std::vector<char*> argv = {const_cast<char*>(launch.program.c_str())};
    for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(launch.program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // With the parent's write end closed, the pipe ends as soon as no child process holds it, which
  // is how read_some comes to set eof_.
  out_ = fds[0];
}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

bool Child::read_some(int timeout_ms) {
  struct pollfd p{out_, POLLIN, 0};
  int k = ::poll(&p, 1, timeout_ms);
  if (k <= 0) return false;
  char buf[4096];
  ssize_t n = ::read(out_, buf, sizeof buf);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  seen_.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool Child::await_lines(std::size_t lines, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Counts over everything read since the start, so `lines` is a total and not a number of further
  // lines.
  while (static_cast<std::size_t>(std::count(seen_.begin(), seen_.end(), '\n')) < lines) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (eof_ || left.count() <= 0) return false;
    read_some(static_cast<int>(left.count()));
  }
  return true;
}

void Child::kill_now() { ::kill(pid_, SIGKILL); }

Outcome Child::finish(std::chrono::milliseconds limit) {
  Outcome o;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!eof_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      o.timed_out = true;
      ::kill(pid_, SIGKILL);
      break;
    }
    read_some(static_cast<int>(left.count()));
  }
  int st = 0;
  ::waitpid(pid_, &st, 0);
  // The process is reaped and its number may be reused, so the destructor must not signal it.
  pid_ = -1;
  if (WIFEXITED(st)) {
    o.status = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    o.signaled = true;
    o.status = 128 + WTERMSIG(st);
  }
  o.out = seen_;
  return o;
}

Outcome run(const Launch& launch, std::chrono::milliseconds limit) { return Child(launch).finish(limit); }

}  // namespace robust
