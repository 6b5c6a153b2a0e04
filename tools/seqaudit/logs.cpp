#include "seqaudit/logs.h"

#include <cstdio>

#include "audit/sequence_files.h"

namespace checker {

void end_at_unwritable(const std::string& name) {
  std::printf("\nCouldn't write %s\n", printable_name(name).c_str());
  throw RunEnded{};
}

void Logs::enter(const host::Directory& dir) {
  close();
  dir_ = &dir;
  check_log_finished_ = false;
}

bool Logs::try_log_finding(const std::string& line) {
  ++findings_;
  if (unwritten_) return true;
  if (!check_log_finished_) {
    if (!host::finish_cut_line(*dir_, kCheckLog)) return false;
    check_log_finished_ = true;
  }
  return host::append_line(*dir_, kCheckLog, line);
}

void Logs::log_finding(const std::string& line) {
  if (!try_log_finding(line)) end_at_unwritable(kCheckLog);
}

bool Logs::sync_check_log() { return unwritten_ || host::sync_log(*dir_, kCheckLog); }

void Logs::log_visit(const std::string& file_name) {
  if (unwritten_) return;
  if (!run_log_) run_log_.emplace(*dir_, kRunLog);
  if (!run_log_->append(printable_name(file_name) + "\n")) end_at_unwritable(kRunLog);
}

void Logs::close() {
  dir_ = nullptr;
  if (!run_log_) return;
  const bool closed = run_log_->close();
  run_log_.reset();
  if (!closed) end_at_unwritable(kRunLog);
}

}  // namespace checker
