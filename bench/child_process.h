// Running a program of the build as a child and taking its processor time,
// for the benchmarks that time whole programs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

// Starts program with args in dir, standard input from /dev/null, standard
// output into out_file (and standard error into err_file, if given); the
// child's process id, or -1 if it could not be started.
inline pid_t spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
                   const fs::path& out_file, const char* err_file = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (err_file != nullptr)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs program as spawn starts it and waits for it; the exit status, or -1
// if it could not be run. usage, if given, receives the processor time the
// program took.
struct Usage {
  double user = 0;
  double sys = 0;
};

inline int run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
               const fs::path& out_file, Usage* used = nullptr, const char* err_file = nullptr) {
  const pid_t pid = spawn(program, args, dir, out_file, err_file);
  if (pid < 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  if (used != nullptr) {
    used->user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
    used->sys = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
