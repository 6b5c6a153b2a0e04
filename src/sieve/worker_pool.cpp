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
    if (k % 64 == 0 && std::chrono::steady_clock::now() - start > limit) return false;
  }
}

constexpr std::chrono::microseconds kSpin{100};

// Waits for done() spinning, then giving the processor away between looks.
template <class Done>
void wait_until(Done done) {
  if (spin_until(done, kSpin)) return;
  while (!done()) std::this_thread::yield();
}

}  // namespace

WorkerPool::WorkerPool(int threads) {
  workers_.reserve(static_cast<std::size_t>(std::max(threads, 1) - 1));
  for (int slot = 1; slot < threads; ++slot) {
    try {
      workers_.emplace_back([this, slot] { serve(slot); });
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

void WorkerPool::take_part(int slot) {
  bool ran = false;
  for (std::size_t k; (k = next_.fetch_add(1)) < chunks_;) {
    (*body_)(slot, k);
    ran = true;
    done_.fetch_add(1, std::memory_order_release);
  }
  if (ran && finish_ != nullptr && *finish_) (*finish_)(slot);
}

void WorkerPool::run(std::size_t chunks, const Body& body, const Finish& finish) {
  // The pass is closed: a thread that looks now backs off unread.
  body_ = &body;
  finish_ = &finish;
  chunks_ = chunks;
  next_.store(0);
  done_.store(0);
  {
    std::lock_guard lock(mutex_);
    pass_.fetch_add(1);  // open
    if (sleeping_ > 0) wake_.notify_all();
  }
  take_part(0);
  wait_until([this] { return done_.load(std::memory_order_acquire) >= chunks_; });
  // Closed again; the threads still inside are finishing their slots.
  pass_.fetch_add(1);
  wait_until([this] { return taking_part_.load() == 0; });
}

void WorkerPool::serve(int slot) {
  std::uint64_t seen = 1;
  for (;;) {
    const auto fresh = [&] {
      const std::uint64_t p = pass_.load(std::memory_order_acquire);
      return closing_.load(std::memory_order_relaxed) || (p % 2 == 0 && p != seen);
    };
    if (!spin_until(fresh, kSpin)) {
      std::unique_lock lock(mutex_);
      ++sleeping_;
      wake_.wait(lock, fresh);
      --sleeping_;
    }
    if (closing_.load()) return;
    // Counted in before the pass is looked at again: run() closes the pass
    // before it counts those inside, so a thread either is counted or sees
    // the pass closed.
    taking_part_.fetch_add(1);
    const std::uint64_t p = pass_.load();
    if (p % 2 == 0 && p != seen) {
      seen = p;
      take_part(slot);
    }
    taking_part_.fetch_sub(1);
  }
}

}  // namespace arith::sieve::detail
