/*
 * Runs a shell command as a child process and serves its three pipes from one poll loop. The pipes
 * are made first, the child is spawned with them as its standard streams, and the parent then
 * closes the child's ends. Each turn of the loop moves the bytes that are ready, then checks the
 * output limit, the child's end, the caller's stop and the time, in that order. A run cut short
 * while the shell is unreaped has its process group ended and the child reaped before the result
 * is returned.
 */
#include "host/shell_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace host {

namespace {

// The three pipes of a child, each end closed once.
class Pipes {
 public:
  Pipes() = default;
  Pipes(const Pipes&) = delete;
  Pipes& operator=(const Pipes&) = delete;
  ~Pipes() {
    for (int& fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  bool open() {
    // Pipe k reads at fds_[2k] and writes at fds_[2k + 1]. Pipe 0 runs towards the child and the
    // others away from it, so for stream 2 the child holds fds_[5] and the parent fds_[4]. When a
    // later pipe fails, the destructor closes those already made.
    for (int k = 0; k < 3; ++k)
      if (::pipe2(&fds_[2 * k], O_CLOEXEC) != 0) return false;
    return true;
  }
  // 0: the child's standard input, 1 and 2 its outputs.
  int child_end(int stream) const { return stream == 0 ? fds_[0] : fds_[2 * stream + 1]; }
  int& parent_end(int stream) { return stream == 0 ? fds_[1] : fds_[2 * stream]; }
  void close_child_ends() {
    for (int stream = 0; stream < 3; ++stream) {
      int& fd = stream == 0 ? fds_[0] : fds_[2 * stream + 1];
      ::close(fd);
      // Marks the end as closed, so that the destructor does not close a number that may by then
      // belong to another file.
      fd = -1;
    }
  }
  void close_parent_end(int stream) {
    int& fd = parent_end(stream);
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

 private:
  int fds_[6] = {-1, -1, -1, -1, -1, -1};
};

// SIGPIPE held back on this thread while it writes to a child that may have
// gone; one that a write raised is taken away before the mask is given back.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending is not from these writes and must still be pending
    // afterwards.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalHeld() {
    if (raised_ && !was_pending_) {
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      // With no time to wait, the call takes a pending signal or returns at once, as it does when
      // SIGPIPE is ignored and none was left pending.
      const struct timespec none{0, 0};
      while (sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void raised() { raised_ = true; }

 private:
  sigset_t old_;
  bool was_pending_ = false;
  bool raised_ = false;
};

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& added) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    // The "=" belongs to the comparison: adding PATH replaces "PATH=/bin" but leaves "PATHS=x"
    // alone.
    for (const auto& [name, value] : added) replaced = replaced || text.rfind(name + "=", 0) == 0;
    if (!replaced) result.push_back(text);
  }
  for (const auto& [name, value] : added) result.push_back(name + "=" + value);
  return result;
}

// Ends the child's process group: SIGTERM, then SIGKILL when it has not
// gone within a second; reaps the child.
void end_group(pid_t child) {
  ::kill(-child, SIGTERM);
  const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int status = 0;
  // waitpid gives 0 while the child still runs; its number once reaped, or an error, ends the
  // loop.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= given_up) {
      ::kill(-child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    ::usleep(10000);
  }
  // The shell may be gone while what it started still runs.
  ::kill(-child, SIGKILL);
}

}  // namespace

CommandRun run_shell_command(const std::string& command, const std::string& input,
                             const std::vector<std::pair<std::string, std::string>>& environment, double seconds,
                             const std::function<bool()>& stop, std::size_t limit) {
  CommandRun run;
  Pipes pipes;
  if (!pipes.open()) {
    run.status = errno;
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The copies made by dup2 stay open across exec, while the originals, opened with O_CLOEXEC, are
  // closed there.
  for (int stream = 0; stream < 3; ++stream) posix_spawn_file_actions_adddup2(&actions, pipes.child_end(stream), stream);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, and start_program ignores SIGPIPE, so it is reset
  // for the command. The empty mask does the same for signals blocked on this thread.
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Group 0 makes a new group numbered as the child's pid, which is why end_group can signal
  // -child.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> env = environment_with(environment);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must stay unchanged until the spawn is
  // done.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string sh = "sh", dash_c = "-c", text = command;
  char* argv[] = {sh.data(), dash_c.data(), text.data(), nullptr};
  pid_t child = -1;
  // posix_spawn returns the error number itself; `end` is still not_started then.
  const int spawned = ::posix_spawn(&child, "/bin/sh", &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    run.status = spawned;
    return run;
  }
  // As long as the parent held the outputs' write ends, its reads would never see end of file.
  pipes.close_child_ends();
  // A writable pipe may have room for only part of the input; a blocking write could wait on a
  // child that is itself waiting for its output to be read.
  for (int stream = 0; stream < 3; ++stream) ::fcntl(pipes.parent_end(stream), F_SETFL, O_NONBLOCK);

  const auto begun = std::chrono::steady_clock::now();
  std::size_t written = 0;
  if (input.empty()) pipes.close_parent_end(0);
  std::string* collected[3] = {nullptr, &run.out, &run.err};
  bool reaped = false;
  int status = 0;
  PipeSignalHeld held;
  for (;;) {
    struct pollfd fds[3];
    int streams[3];
    nfds_t count = 0;
    for (int stream = 0; stream < 3; ++stream) {
      const int fd = pipes.parent_end(stream);
      if (fd < 0) continue;
      fds[count] = {fd, static_cast<short>(stream == 0 ? POLLOUT : POLLIN), 0};
      streams[count++] = stream;
    }
    // Once the shell has ended, what is waiting is read and no more.
    const int ready = ::poll(fds, count, reaped ? 0 : 100);
    if (ready < 0 && errno == EINTR) continue;
    for (nfds_t k = 0; ready > 0 && k < count; ++k) {
      // POLLHUP and POLLERR count too: the read or write then meets the end or the error and
      // closes the pipe.
      if (fds[k].revents == 0) continue;
      const int stream = streams[k];
      if (stream == 0) {
        const ssize_t n = ::write(fds[k].fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 && errno == EPIPE) held.raised();
        // A command that stops reading early is no failure: the rest of the input is dropped and
        // the run goes on.
        if (written == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) pipes.close_parent_end(0);
        continue;
      }
      char buffer[4096];
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        collected[stream]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        pipes.close_parent_end(stream);
      }
    }
    // Exactly `limit` bytes are allowed. A turn adds at most 4096 bytes a stream, so the result
    // can exceed the limit by up to 8192.
    if (run.out.size() + run.err.size() > limit) {
      if (!reaped) end_group(child);
      run.end = CommandRun::End::too_much;
      return run;
    }
    if (reaped && (ready <= 0 || (pipes.parent_end(1) < 0 && pipes.parent_end(2) < 0))) break;
    if (!reaped && ::waitpid(child, &status, WNOHANG) == child) {
      // Goes round once more, since the shell may have printed between the last read and its end.
      reaped = true;
      continue;
    }
    if (reaped) continue;
    // Asked only after waitpid, so a command that has just ended reports its own status rather
    // than stopped or timed_out.
    if (stop && stop()) {
      end_group(child);
      run.end = CommandRun::End::stopped;
      return run;
    }
    if (seconds > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count() >= seconds) {
      end_group(child);
      run.end = CommandRun::End::timed_out;
      return run;
    }
  }
  // Only a reaped child gets here, so status is filled in: "exit 3" gives exited with 3, a shell
  // killed by SIGKILL gives signalled with 9.
  if (WIFEXITED(status)) {
    run.end = CommandRun::End::exited;
    run.status = WEXITSTATUS(status);
  } else {
    run.end = CommandRun::End::signalled;
    run.status = WTERMSIG(status);
  }
  return run;
}

}  // namespace host
