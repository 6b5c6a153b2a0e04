/*
 * Runs a program or a function in a forked child, collects its output through pipes and turns the
 * way it ended into a RunResult. Both runners fork, close the parent's copies of the child's pipe
 * ends and hand the read ends to wait_for; a write end left open in the parent would keep the
 * reading from ever ending. The remaining helpers give tests temporary folders, a reachable copy
 * of a program and whole-file reads and writes.
 */
#include "support/process.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Takes over fd and closes it. End of file comes only once every copy of the write end is closed;
// a read error ends the loop in the same way.
std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t k;
  while ((k = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(k));
  close(fd);
  return s;
}

RunResult wait_for(pid_t pid, int out_fd, int err_fd) {
  RunResult r;
  // Standard error is small in every test; read it after standard output.
  r.out = drain(out_fd);
  r.err = drain(err_fd);
  int st = 0;
  // The pipes are drained before this wait because a child blocked on a full pipe would never
  // exit. wait4 reports the usage of this one child, not a maximum over all children so far.
  struct rusage usage{};
  if (wait4(pid, &st, 0, &usage) < 0) throw std::runtime_error("waitpid failed");
  r.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(st)) {
    r.status = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    r.signaled = true;
    // A child killed by SIGKILL, signal 9, gives 137; `signaled` tells it from a program that
    // exits with 137 itself.
    r.status = 128 + WTERMSIG(st);
  }
  return r;
}

void make_pipe(int fds[2]) {
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

RunResult run(const std::string& program, const RunOptions& options) {
  int out[2], err[2], in[2];
  make_pipe(out);
  make_pipe(err);
  make_pipe(in);
  std::fflush(nullptr);
  // The child's peak resident set starts as the test's own at the fork:
  // what the test has freed is given back first, so that the peak measured
  // is the program's wherever it is larger than what the test holds.
  malloc_trim(0);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    dup2(in[0], STDIN_FILENO);
    // The child must drop in[1] too: holding a write end of its own input, it would never see end
    // of file there.
    close(out[0]); close(out[1]); close(err[0]); close(err[1]); close(in[0]); close(in[1]);
    // Status 126 marks a setup step that failed, 127 below a program that could not be executed.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    // Opened after chdir, so a relative path counts from options.cwd, and before the limits and
    // the change of user, so neither hinders the opening.
    if (!options.output_file.empty()) {
      int fd = open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
      close(fd);
    }
    if (options.output_reader_gone) {
      int gone[2];
      if (pipe(gone) != 0 || dup2(gone[1], STDOUT_FILENO) < 0) _exit(126);
      close(gone[0]);
      close(gone[1]);
      // As a shell leaves it for `| head -c1`: the programs themselves
      // must not die of it.
      signal(SIGPIPE, SIG_DFL);
    }
    if (options.file_size_limit) {
      // An ignored signal stays ignored across execv, so the default is restored here.
      signal(SIGXFSZ, SIG_DFL);
      struct rlimit rl{static_cast<rlim_t>(*options.file_size_limit),
                       static_cast<rlim_t>(*options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(126);
    }
    const std::pair<int, std::optional<long>> limits[] = {{RLIMIT_AS, options.address_space_limit},
                                                          {RLIMIT_NOFILE, options.open_files_limit}};
    for (const auto& [resource, limit] : limits) {
      if (!limit) continue;
      struct rlimit rl{static_cast<rlim_t>(*limit), static_cast<rlim_t>(*limit)};
      if (setrlimit(resource, &rl) != 0) _exit(126);
    }
    // The group goes first, since after setuid the process may no longer change it. The limits are
    // set earlier, while root may still raise them.
    if (options.as_nobody && geteuid() == 0) {
      struct passwd* pw = getpwnam("nobody");
      if (pw == nullptr || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(126);
    }
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs the closing null; the pointers lead into strings that live until the call.
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  close(in[0]);
  if (!options.input.empty()) {
    ssize_t ignored = write(in[1], options.input.data(), options.input.size());
    (void)ignored;
  }
  // Gives the program end of file, at once when there is no input.
  close(in[1]);
  return wait_for(pid, out[0], err[0]);
}

RunResult run_in_child(const std::function<void()>& body) {
  int out[2], err[2];
  make_pipe(out);
  make_pipe(err);
  // Text still buffered here would be copied by the fork and turn up in the child's captured
  // output.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]); close(out[1]); close(err[0]); close(err[1]);
    body();
    // _exit skips the flushing of stdio as well as the test process's exit handlers, so the output
    // is flushed by hand.
    std::fflush(stdout);
    _exit(0);
  }
  close(out[1]);
  close(err[1]);
  return wait_for(pid, out[0], err[0]);
}

std::string built(const std::string& name) { return std::string(SEQAUDIT_BINARY_DIR) + "/" + name; }

std::string program_copy(const std::string& dir, const std::string& name) {
  const std::string bin = dir + "/bin";
  const std::string program = bin + "/" + name;
  if (!file_exists(program)) {
    std::filesystem::create_directories(bin);
    // Set explicitly because the umask may have withheld access from other users.
    chmod(bin.c_str(), 0755);
    std::filesystem::copy_file(built(name), program);
  }
  return program;
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "seqaudit-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  // Child processes may run as an unprivileged user; let them reach the folder.
  chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
  // With an error code remove_all reports failures without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// "a\r\n\nb" gives "a", "" and "b". A final line end adds no empty line, and an empty text gives
// no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

}  // namespace testsupport
