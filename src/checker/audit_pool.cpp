#include "checker/audit_pool.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

namespace checker {

void RecordedReport::push(const Event& event) {
  bool tell;
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    events_.push_back(event);
    // The replaying side is woken for every finding, but only for every
    // 16th term: a wake-up for each term of a file being waited on cost
    // more than its walk.
    tell = event.kind != Kind::term || events_.size() % 16 == 0;
  }
  if (tell) grown_.notify_one();
}

void RecordedReport::begin(const std::string& start) {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    start_ = start;
  }
  push({Kind::begin});
}

void RecordedReport::term(int u) { push({Kind::term, u}); }

void RecordedReport::finding(const Finding& finding) {
  Event event{Kind::finding, 0, finding};
  if (finding.factor != nullptr) arith::UMOV(finding.factor, event.factor);
  event.finding.factor = nullptr;
  push(event);
}

void RecordedReport::end() { push({Kind::end}); }

void RecordedReport::close(FileAudit audit) {
  // Told while the lock is held: once the replaying side has seen the audit
  // closed, the recording may be gone.
  const std::lock_guard<std::mutex> hold(mutex_);
  audit_ = std::move(audit);
  closed_ = true;
  grown_.notify_one();
}

FileAudit RecordedReport::replay(Report& to) {
  std::size_t done = 0;
  std::vector<Event*> batch;
  for (;;) {
    batch.clear();
    {
      std::unique_lock<std::mutex> hold(mutex_);
      grown_.wait(hold, [&] { return done < events_.size() || closed_; });
      if (done == events_.size()) return std::move(audit_);
      // Elements of a deque stay where they are while more are added at its
      // end, so they are replayed without the lock.
      for (; done < events_.size(); ++done) batch.push_back(&events_[done]);
    }
    for (Event* e : batch) {
      switch (e->kind) {
        case Kind::begin:
          to.begin(start_);
          break;
        case Kind::term:
          to.term(e->u);
          break;
        case Kind::finding:
          if (quotes_factor(e->finding.kind)) e->finding.factor = e->factor;
          to.finding(e->finding);
          break;
        case Kind::end:
          to.end();
          break;
      }
    }
  }
}

void audit_in_order(const std::vector<std::string>& files, unsigned jobs, std::size_t limit,
                    const std::function<void(const std::string&, RecordedReport&)>& commit) {
  const std::size_t ahead = 4 * static_cast<std::size_t>(jobs);
  std::vector<std::unique_ptr<RecordedReport>> recordings(files.size());
  for (auto& r : recordings) r = std::make_unique<RecordedReport>();

  std::mutex mutex;
  std::condition_variable moved;
  std::size_t next = 0;       // the next file to audit
  std::size_t committed = 0;  // files committed so far

  auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock<std::mutex> hold(mutex);
        moved.wait(hold, [&] { return next >= files.size() || next < committed + ahead; });
        if (next >= files.size()) return;
        i = next++;
      }
      RecordedReport& recording = *recordings[i];
      recording.close(audit_in_memory(files[i], recording, limit));
    }
  };
  std::vector<std::thread> workers;
  for (unsigned k = 0; k < jobs; ++k) workers.emplace_back(work);

  for (std::size_t i = 0; i < files.size(); ++i) {
    commit(files[i], *recordings[i]);
    recordings[i].reset();
    {
      const std::lock_guard<std::mutex> hold(mutex);
      committed = i + 1;
    }
    // The workers wait once they are far enough ahead; they are woken
    // together when half of that room is free again, since a wake-up for
    // every commit cost the committing thread more than it does for a file
    // of a few dozen terms.
    if ((i + 1) % std::max<std::size_t>(1, ahead / 2) == 0) moved.notify_all();
  }
  moved.notify_all();
  for (std::thread& t : workers) t.join();
}

}  // namespace checker
