#include "seqaudit/logs.h"

#include <cstdio>

#include "audit/sequence_files.h"
#include "seqaudit/run_end.h"

namespace seqaudit {
using audit::printable_name;

namespace {

// The lines of a file are written at once up to this many bytes; a file
// that finds more (one of many megabytes, under --no-size-limit) has them
// written in pieces of this size, each of whole lines, so that what waits
// to be written stays small beside the file itself.
constexpr std::size_t kMostUnwritten = std::size_t{4} << 20;

}  // namespace

void Logs::enter(const host::Directory& dir) {
  close();
  dir_ = &dir;
  check_log_finished_ = false;
}

bool Logs::try_log_finding(const std::string& line) {
  ++findings_;
  if (unwritten_) return true;
  findings_unwritten_ += line;
  return findings_unwritten_.size() < kMostUnwritten || write_findings();
}

void Logs::log_finding(const std::string& line) {
  if (!try_log_finding(line)) end_at_unwritable(kCheckLog);
}

bool Logs::write_findings() {
  if (findings_unwritten_.empty()) return true;
  // A line a killed run cut short is finished as this run's first write.
  const bool finished = check_log_finished_ || host::finish_cut_line(*dir_, kCheckLog);
  check_log_finished_ = check_log_finished_ || finished;
  const bool written = finished && host::append_line(*dir_, kCheckLog, findings_unwritten_);
  findings_unwritten_.clear();
  return written;
}

bool Logs::sync_check_log() { return unwritten_ || (write_findings() && host::sync_log(*dir_, kCheckLog)); }

void Logs::log_visit(const std::string& file_name) {
  if (unwritten_) return;
  if (!run_log_) run_log_.emplace(*dir_, kRunLog);
  if (!run_log_->append(printable_name(file_name) + "\n")) end_at_unwritable(kRunLog);
}

void Logs::close() {
  if (dir_ != nullptr && !write_findings()) {
    dir_ = nullptr;
    end_at_unwritable(kCheckLog);
  }
  dir_ = nullptr;
  if (!run_log_) return;
  const bool closed = run_log_->close();
  run_log_.reset();
  if (!closed) end_at_unwritable(kRunLog);
}

}  // namespace seqaudit
