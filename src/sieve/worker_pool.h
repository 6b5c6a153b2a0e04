// A few threads kept for the many short steps of one solution, each step
// shared out in fixed parts: part k of a step always covers the same work,
// whichever thread runs it, so that the answer cannot depend on the threads.
// A step of a mid-sized matrix takes some tens of microseconds, less than a
// sleeping thread takes to wake, so the threads wait for the next step
// spinning for a while before they sleep.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace arith::sieve::detail {

class WorkerPool {
 public:
  // Up to `threads` threads, the caller's among them; fewer when the system
  // gives no more.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int size() const { return static_cast<int>(workers_.size()) + 1; }
  // Runs task(0) .. task(size() - 1) at once, task(0) on the calling thread,
  // and returns when all are done. The tasks must not throw.
  void run(const std::function<void(int)>& task);

 private:
  void serve(int part);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void(int)>* task_ = nullptr;
  std::atomic<std::size_t> generation_{0};
  std::atomic<int> busy_{0};
  std::atomic<bool> closing_{false};
  int sleeping_ = 0;  // under mutex_
};

// The start of part k of n items shared into `parts` nearly equal parts.
inline std::size_t part_begin(std::size_t n, int parts, int k) {
  return n * static_cast<std::size_t>(k) / static_cast<std::size_t>(parts);
}

}  // namespace arith::sieve::detail
