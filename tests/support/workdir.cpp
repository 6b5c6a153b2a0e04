/*
 * Builds a directory chain inside a temporary one, exchanges files with it and runs built programs
 * there; both run overloads find the program with built and end in run_program, which sets the
 * working directory.
 */
#include "support/workdir.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace testsupport {

Workdir::Workdir(bool with_table) : work_(root_ / "a/b/work") {
  std::filesystem::create_directories(work_);
  // The umask can cut the modes that create_directories gives, so these three levels are opened to
  // all users explicitly.
  for (const std::string& d : {root_ / "a", root_ / "a/b", work_})
    std::filesystem::permissions(d, std::filesystem::perms::all);
  if (with_table) put("primetab.bin", prime_table_bytes());
}

std::string Workdir::put(const std::string& name, const std::string& bytes) const {
  write_file(*this / name, bytes);
  return *this / name;
}

std::string Workdir::get(const std::string& name) const { return read_file(*this / name); }

bool Workdir::has(const std::string& name) const { return file_exists(*this / name); }

std::vector<std::string> Workdir::names() const {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(work_)) out.push_back(e.path().filename().string());
  // directory_iterator promises no order, so without the sort a comparison with a fixed list could
  // fail.
  std::sort(out.begin(), out.end());
  return out;
}

RunResult Workdir::run(RunOptions options) const { return run_program(built("seqaudit"), std::move(options)); }

RunResult Workdir::run(const std::string& tool, const std::vector<std::string>& args) const {
  RunOptions options;
  options.args = args;
  return run_program(built(tool), std::move(options));
}

std::string Workdir::own_program() const { return program_copy(root(), "seqaudit"); }

RunResult Workdir::run_program(const std::string& program, RunOptions options) const {
  // Replaces any cwd the caller set, in this function's own copy of the options.
  options.cwd = work_;
  return testsupport::run(program, options);
}

std::string prime_table_bytes() { return read_file(built("primetab.bin")); }

}  // namespace testsupport
