#include "seqaudit/audit_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "host/file_status.h"
#include "seqaudit/run_end.h"

namespace seqaudit {

using audit::audit_in_memory;
using audit::FileAudit;

namespace {

// What a file audited ahead holds besides its bytes: the recording itself
// and what the walk of a small file allocates.
constexpr std::size_t kFileOverhead = sizeof(AuditAhead) + 256;

// While a file is walked it is held about four times over: the bytes read,
// the image in two parts, and at the end the repaired copy.
constexpr std::size_t kCopiesWhileWalked = 4;

std::size_t size_on_disk(const PoolFile& file, std::size_t limit) {
  const auto size = host::entry_size(*file.dir, file.name);
  return size ? static_cast<std::size_t>(std::min<std::uint64_t>(*size, limit)) : 0;
}

// One call of audit_in_order: the workers, which audit the files ahead into
// their recordings, and the committing thread, which takes the recordings in
// order, share what is here.
class OrderedAudits {
 public:
  OrderedAudits(const std::vector<PoolFile>& files, std::size_t limit, MemoryBudget& budget,
                const std::function<void(std::size_t, AuditAhead*)>& commit)
      : files_(files), limit_(limit), budget_(budget), commit_(commit), ahead_(files.size()), lost_(files.size(), 0) {}

  void run(unsigned jobs);

 private:
  void audit_one(std::size_t i);
  void work();
  void commit_in_order();
  // Once the run ends, no walk goes on and no worker outlives the run.
  void stop_workers();

  const std::vector<PoolFile>& files_;
  const std::size_t limit_;
  MemoryBudget& budget_;
  const std::function<void(std::size_t, AuditAhead*)>& commit_;

  // Made by the worker that takes the file, gone once it is committed.
  std::vector<std::unique_ptr<AuditAhead>> ahead_;
  std::vector<unsigned char> lost_;  // memory ran out before the recording was made

  std::mutex mutex_;
  std::condition_variable made_;
  std::size_t next_ = 0;                   // the next file to audit
  bool stopping_ = false;                  // memory ran out, or the run ends: no further file is begun
  std::atomic<std::size_t> committed_{0};  // files committed so far
  std::atomic<bool> cancelled_{false};     // the run ended: the walks under way end too

  // No worker begins before all have started: what the first would read
  // could otherwise take the room the last one's stack needs, and the run
  // would end for want of threads or of memory by chance.
  std::condition_variable all_started_;
  bool started_ = false;
  std::vector<std::thread> workers_;
};

void OrderedAudits::audit_one(std::size_t i) {
  const std::size_t cost = kFileOverhead + kCopiesWhileWalked * size_on_disk(files_[i], limit_);
  budget_.take_when_free(cost, [&] { return committed_.load() == i || cancelled_.load(); });
  if (cancelled_.load()) {
    budget_.give_back(cost);
    return;
  }
  AuditAhead* ahead = nullptr;
  try {
    auto made_now = std::make_unique<AuditAhead>(budget_, cancelled_);
    ahead = made_now.get();
    ahead->recording.charge(cost);
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      ahead_[i] = std::move(made_now);
    }
    made_.notify_all();
    FileAudit audit = audit_in_memory(*files_[i].dir, files_[i].name, ahead->recording, limit_);
    // Until the commit only the repaired copy and the bytes read are kept.
    const std::size_t kept = kFileOverhead + audit.repaired.size() + audit.read_bytes.size();
    if (kept < cost) {
      ahead->recording.refund(cost - kept);
    } else {
      budget_.take_when_free(kept - cost, [] { return true; });
      ahead->recording.charge(kept - cost);
    }
    if (audit.read == FileAudit::Read::out_of_memory) {
      const std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    ahead->hand_over.close(std::move(audit));
  } catch (const AuditCancelled&) {
    // Nobody waits for this recording any more.
  } catch (const RunEnded&) {
    // Said where it was found, on this thread while the committing one
    // waited for this file; that thread ends the run.
    const std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    if (ahead != nullptr) ahead->hand_over.close_ending_run();
  } catch (const std::bad_alloc&) {
    const std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    if (ahead == nullptr) {
      budget_.give_back(cost);
      lost_[i] = 1;
    } else {
      FileAudit failed;
      failed.read = FileAudit::Read::out_of_memory;
      ahead->hand_over.close(std::move(failed));
    }
    made_.notify_all();
  }
}

void OrderedAudits::work() {
  {
    std::unique_lock<std::mutex> hold(mutex_);
    all_started_.wait(hold, [&] { return started_ || stopping_; });
  }
  for (;;) {
    std::size_t i;
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      if (stopping_ || next_ >= files_.size()) return;
      i = next_++;
    }
    audit_one(i);
  }
}

void OrderedAudits::commit_in_order() {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    AuditAhead* ahead;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      made_.wait(hold, [&] { return ahead_[i] != nullptr || lost_[i] != 0; });
      ahead = ahead_[i].get();
    }
    commit_(i, ahead);
    committed_.store(i + 1);
    std::unique_ptr<AuditAhead> done;
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      done = std::move(ahead_[i]);
    }
    done.reset();  // its bytes go back to the budget
    budget_.wake();
  }
}

void OrderedAudits::stop_workers() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    cancelled_.store(true);
    for (const std::unique_ptr<AuditAhead>& ahead : ahead_)
      if (ahead != nullptr) ahead->hand_over.wake_cancelled();
  }
  all_started_.notify_all();
  budget_.wake();
  for (std::thread& t : workers_) t.join();
}

void OrderedAudits::run(unsigned jobs) {
  // More threads than files would only wait.
  const std::size_t threads = std::min<std::size_t>(jobs, files_.size());
  try {
    workers_.reserve(threads);
    for (std::size_t k = 0; k < threads; ++k) workers_.emplace_back([this] { work(); });
  } catch (const std::exception&) {
    // Those started have written nothing: only the committing thread does,
    // and it has not begun.
    stop_workers();
    std::printf("\nCouldn't start %u jobs\n", jobs);
    throw RunEnded{};
  }
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    started_ = true;
  }
  all_started_.notify_all();

  try {
    commit_in_order();
  } catch (...) {
    stop_workers();
    throw;
  }
  for (std::thread& t : workers_) t.join();
}

}  // namespace

void audit_in_order(const std::vector<PoolFile>& files, unsigned jobs, std::size_t limit, MemoryBudget& budget,
                    const std::function<void(std::size_t, AuditAhead*)>& commit) {
  OrderedAudits(files, limit, budget, commit).run(jobs);
}

}  // namespace seqaudit
