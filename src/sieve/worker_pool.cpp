#include "sieve/worker_pool.h"

#include <system_error>

namespace arith::sieve::detail {

WorkerPool::WorkerPool(int threads) {
  for (int part = 1; part < threads; ++part) {
    try {
      workers_.emplace_back([this, part] { serve(part); });
    } catch (const std::system_error&) {
      break;  // the threads started so far do the work
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  start_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::run(const std::function<void(int)>& task) {
  if (workers_.empty()) {
    task(0);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  start_.notify_all();
  task(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  task_ = nullptr;
}

void WorkerPool::serve(int part) {
  std::size_t seen = 0;
  for (;;) {
    const std::function<void(int)>* task;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return closing_ || generation_ != seen; });
      if (closing_) return;
      seen = generation_;
      task = task_;
    }
    (*task)(part);
    {
      std::lock_guard lock(mutex_);
      if (--busy_ != 0) continue;
    }
    done_.notify_one();
  }
}

}  // namespace arith::sieve::detail
