#include "sieve/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace arith::sieve::detail {

namespace {

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until done() holds or `limit` has passed; true when it holds.
template <class Done>
bool spin_until(Done done, std::chrono::microseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  for (unsigned k = 1;; ++k) {
    if (done()) return true;
    pause();
    if (k % 256 == 0 && std::chrono::steady_clock::now() - start > limit) return false;
  }
}

constexpr std::chrono::microseconds kSpin{200};

}  // namespace

WorkerPool::WorkerPool(int threads) {
  workers_.reserve(static_cast<std::size_t>(std::max(threads, 1) - 1));
  for (int part = 1; part < threads; ++part) {
    try {
      workers_.emplace_back([this, part] { serve(part); });
    } catch (const std::exception&) {
      break;  // the threads started so far do the work
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    closing_.store(true);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::run(const std::function<void(int)>& task) {
  if (workers_.empty()) {
    task(0);
    return;
  }
  task_ = &task;
  busy_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    generation_.fetch_add(1, std::memory_order_release);
    if (sleeping_ > 0) wake_.notify_all();
  }
  task(0);
  while (!spin_until([this] { return busy_.load(std::memory_order_acquire) == 0; }, kSpin))
    std::this_thread::yield();
  task_ = nullptr;
}

void WorkerPool::serve(int part) {
  std::size_t seen = 0;
  for (;;) {
    const auto fresh = [&] {
      return closing_.load(std::memory_order_relaxed) || generation_.load(std::memory_order_acquire) != seen;
    };
    if (!spin_until(fresh, kSpin)) {
      std::unique_lock lock(mutex_);
      ++sleeping_;
      wake_.wait(lock, fresh);
      --sleeping_;
    }
    if (closing_.load(std::memory_order_relaxed)) return;
    seen = generation_.load(std::memory_order_acquire);
    (*task_)(part);
    busy_.fetch_sub(1, std::memory_order_release);
  }
}

}  // namespace arith::sieve::detail
