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
#include "seqaudit/logs.h"

namespace checker {

namespace {

// What a file audited ahead holds besides its bytes: the recording itself
// and what the walk of a small file allocates.
constexpr std::size_t kFileOverhead = sizeof(HeldReport) + 256;

// While a file is walked it is held about four times over: the bytes read,
// the image in two parts, and at the end the repaired copy.
constexpr std::size_t kCopiesWhileWalked = 4;

std::size_t size_on_disk(const PoolFile& file, std::size_t limit) {
  const auto size = host::entry_size(*file.dir, file.name);
  return size ? static_cast<std::size_t>(std::min<std::uint64_t>(*size, limit)) : 0;
}

}  // namespace

void audit_in_order(const std::vector<PoolFile>& files, unsigned jobs, std::size_t limit, MemoryBudget& budget,
                    const std::function<void(std::size_t, HeldReport*)>& commit) {
  // Made by the worker that takes the file, gone once it is committed.
  std::vector<std::unique_ptr<HeldReport>> recordings(files.size());
  std::vector<unsigned char> lost(files.size(), 0);  // memory ran out before the recording was made

  std::mutex mutex;
  std::condition_variable made;
  std::size_t next = 0;                 // the next file to audit
  bool stopping = false;                // memory ran out, or the run ends: no further file is begun
  std::atomic<std::size_t> committed{0};  // files committed so far
  std::atomic<bool> cancelled{false};    // the run ended: the walks under way end too

  auto audit_one = [&](std::size_t i) {
    const std::size_t cost = kFileOverhead + kCopiesWhileWalked * size_on_disk(files[i], limit);
    budget.take_when_free(cost, [&] { return committed.load() == i || cancelled.load(); });
    if (cancelled.load()) {
      budget.give_back(cost);
      return;
    }
    HeldReport* recording = nullptr;
    try {
      auto made_now = std::make_unique<HeldReport>(budget, nullptr, false, &cancelled);
      recording = made_now.get();
      recording->charge(cost);
      {
        const std::lock_guard<std::mutex> hold(mutex);
        recordings[i] = std::move(made_now);
      }
      made.notify_all();
      FileAudit audit = audit_in_memory(*files[i].dir, files[i].name, *recording, limit);
      // Until the commit only the repaired copy and the bytes read are kept.
      const std::size_t kept = kFileOverhead + audit.repaired.size() + audit.read_bytes.size();
      if (kept < cost) {
        recording->refund(cost - kept);
      } else {
        budget.take_when_free(kept - cost, [] { return true; });
        recording->charge(kept - cost);
      }
      if (audit.read == FileAudit::Read::out_of_memory) {
        const std::lock_guard<std::mutex> hold(mutex);
        stopping = true;
      }
      recording->close(std::move(audit));
    } catch (const AuditCancelled&) {
      // Nobody waits for this recording any more.
    } catch (const RunEnded&) {
      // Said where it was found, on this thread while the committing one
      // waited for this file; that thread ends the run.
      const std::lock_guard<std::mutex> hold(mutex);
      stopping = true;
      if (recording != nullptr) recording->close_ending_run();
    } catch (const std::bad_alloc&) {
      const std::lock_guard<std::mutex> hold(mutex);
      stopping = true;
      if (recording == nullptr) {
        budget.give_back(cost);
        lost[i] = 1;
      } else {
        FileAudit failed;
        failed.read = FileAudit::Read::out_of_memory;
        recording->close(std::move(failed));
      }
      made.notify_all();
    }
  };

  // No worker begins before all have started: what the first would read
  // could otherwise take the room the last one's stack needs, and the run
  // would end for want of threads or of memory by chance.
  std::condition_variable all_started;
  bool started = false;
  auto work = [&] {
    {
      std::unique_lock<std::mutex> hold(mutex);
      all_started.wait(hold, [&] { return started || stopping; });
    }
    for (;;) {
      std::size_t i;
      {
        const std::lock_guard<std::mutex> hold(mutex);
        if (stopping || next >= files.size()) return;
        i = next++;
      }
      audit_one(i);
    }
  };

  auto commit_in_order = [&] {
    for (std::size_t i = 0; i < files.size(); ++i) {
      HeldReport* recording;
      {
        std::unique_lock<std::mutex> hold(mutex);
        made.wait(hold, [&] { return recordings[i] != nullptr || lost[i] != 0; });
        recording = recordings[i].get();
      }
      commit(i, recording);
      committed.store(i + 1);
      std::unique_ptr<HeldReport> done;
      {
        const std::lock_guard<std::mutex> hold(mutex);
        done = std::move(recordings[i]);
      }
      done.reset();  // its bytes go back to the budget
      budget.wake();
    }
  };

  std::vector<std::thread> workers;
  // Once the run ends, no walk goes on and no worker outlives this call.
  auto stop_workers = [&] {
    {
      const std::lock_guard<std::mutex> hold(mutex);
      stopping = true;
      cancelled.store(true);
      for (const std::unique_ptr<HeldReport>& recording : recordings)
        if (recording != nullptr) recording->wake_cancelled();
    }
    all_started.notify_all();
    budget.wake();
    for (std::thread& t : workers) t.join();
  };

  // More threads than files would only wait.
  const std::size_t threads = std::min<std::size_t>(jobs, files.size());
  try {
    workers.reserve(threads);
    for (std::size_t k = 0; k < threads; ++k) workers.emplace_back(work);
  } catch (const std::exception&) {
    // Those started have written nothing: only the committing thread does,
    // and it has not begun.
    stop_workers();
    std::printf("\nCouldn't start %u jobs\n", jobs);
    throw RunEnded{};
  }
  {
    const std::lock_guard<std::mutex> hold(mutex);
    started = true;
  }
  all_started.notify_all();

  try {
    commit_in_order();
  } catch (...) {
    stop_workers();
    throw;
  }
  for (std::thread& t : workers) t.join();
}

}  // namespace checker
