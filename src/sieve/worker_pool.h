// A few threads kept for the many short passes of one solution. A pass is
// cut into more chunks than there are threads, and each thread takes the
// next chunk as it comes free, so that a thread the system holds back (on a
// busy machine) delays a chunk, not the pass. Each chunk writes only its
// own words, and what a thread adds up over its chunks is a sum over GF(2),
// the same whatever chunks each thread took: the answer cannot depend on
// the threads. A pass of a mid-sized matrix takes some tens of
// microseconds, less than a sleeping thread takes to wake, so the threads
// wait for the next pass spinning a little before they sleep.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

  // The threads, each with a slot of its own: the caller 0, the others 1 ..
  int slots() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs body(slot, chunk) once for each chunk in [0, chunks), then
  // finish(slot) on every slot that ran a chunk, and returns when all are
  // done. Neither may throw.
  using Body = std::function<void(int, std::size_t)>;
  using Finish = std::function<void(int)>;
  void run(std::size_t chunks, const Body& body, const Finish& finish = nullptr);

 private:
  void serve(int slot);
  void take_part(int slot);

  std::vector<std::thread> workers_;
  // The pass: written by run() only while the pass is closed and no thread
  // takes part, read by the threads that take part.
  const Body* body_ = nullptr;
  const Finish* finish_ = nullptr;
  std::size_t chunks_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> done_{0};
  std::atomic<std::uint64_t> pass_{1};  // even while a pass is open
  std::atomic<int> taking_part_{0};
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  int sleeping_ = 0;  // under mutex_
};

}  // namespace arith::sieve::detail
