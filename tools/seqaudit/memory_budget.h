// The bytes a run may hold for what it has read and found but not yet
// committed: the files being audited ahead of their turn, their repaired
// copies, and the findings they wait to show. A run that would need more
// gives up holding, never correctness: a recording that outgrows the budget
// is shown as it is found, and a file that does not fit waits for its turn.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace seqaudit {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes);
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Takes `bytes` when that many are free; otherwise takes nothing.
  bool try_take(std::size_t bytes);
  // Takes `bytes` once that many are free, or at once when `now()` says
  // the caller may go beyond the budget; `now` is asked again after every
  // give_back and every wake().
  void take_when_free(std::size_t bytes, const std::function<bool()>& now);
  void give_back(std::size_t bytes);
  // Has the waiters of take_when_free ask their `now` again.
  void wake();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  long long free_;  // below zero while more than the budget is held
  int waiting_ = 0;
};

// The budget of a run not told otherwise: a quarter of the machine's memory,
// and no more than a quarter of the address space the process may use.
std::size_t default_memory_budget();

}  // namespace seqaudit
