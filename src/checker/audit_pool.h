// Audits of many files at a time, committed one after the other in the
// order of the file names: each file is read and walked by a worker thread
// into a recording of everything it would report; the committing thread
// replays the recordings in order, as they grow, into the real console and
// logs, and writes back. So what the run shows and writes, and where a
// condition that ends it stops it, are those of one file after another.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "checker/report.h"
#include "checker/seq_audit.h"

namespace checker {

// A Report that keeps what it is told, for one thread to record while
// another replays it.
class RecordedReport : public Report {
 public:
  void begin(const std::string& start) override;
  void term(int u) override;
  void finding(const Finding& finding) override;
  void end() override;

  // The audit is over; its result is handed to the replaying side.
  void close(FileAudit audit);
  // Replays into `to` everything reported, waiting for more until the audit
  // is closed, and returns its result.
  FileAudit replay(Report& to);

 private:
  enum class Kind { begin, term, finding, end };
  struct Event {
    Kind kind;
    int u = 0;
    Finding finding{};
    arith::big factor{};  // the factor a finding quotes, which the walk keeps only during the call
  };
  void push(const Event& event);

  std::mutex mutex_;
  std::condition_variable grown_;
  std::string start_;
  // A deque, so that the replaying thread may read the events already there
  // while more are added.
  std::deque<Event> events_;
  bool closed_ = false;
  FileAudit audit_;
};

// Audits `files` of the working directory, `jobs` at a time, reading each
// with the size limit `limit`, and calls `commit` for each in their order
// with a recording to replay. Files are audited at most a few rounds of
// `jobs` ahead of the commits, so that memory stays bounded. When `commit`
// ends the program, the files after it have written nothing.
void audit_in_order(const std::vector<std::string>& files, unsigned jobs, std::size_t limit,
                    const std::function<void(const std::string&, RecordedReport&)>& commit);

}  // namespace checker
