/*
 * Keeps a signed count of free bytes under one mutex: takers lower it, and give_back raises it and
 * wakes those waiting in take_when_free, which may also go ahead when their own condition allows.
 */
#include "seqaudit/memory_budget.h"

#include <algorithm>
#include <climits>

#include "host/machine_limits.h"

namespace seqaudit {

// Capped at half of LLONG_MAX so that the cast cannot turn a huge size negative.
MemoryBudget::MemoryBudget(std::size_t bytes)
    : free_(static_cast<long long>(std::min<std::size_t>(bytes, LLONG_MAX / 2))) {}

bool MemoryBudget::try_take(std::size_t bytes) {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (free_ < static_cast<long long>(bytes)) return false;
  free_ -= static_cast<long long>(bytes);
  return true;
}

void MemoryBudget::take_when_free(std::size_t bytes, const std::function<bool()>& now) {
  std::unique_lock<std::mutex> hold(mutex_);
  ++waiting_;
  freed_.wait(hold, [&] { return free_ >= static_cast<long long>(bytes) || now(); });
  --waiting_;
  // This may go below zero: with 10 free, taking 30 leaves -20, and try_take(1) fails until 21 are
  // given back.
  free_ -= static_cast<long long>(bytes);
}

void MemoryBudget::give_back(std::size_t bytes) {
  if (bytes == 0) return;
  const std::lock_guard<std::mutex> hold(mutex_);
  free_ += static_cast<long long>(bytes);
  if (waiting_ > 0) freed_.notify_all();
}

void MemoryBudget::wake() {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (waiting_ > 0) freed_.notify_all();
}

std::size_t default_memory_budget() {
  std::size_t memory = host::physical_memory().value_or(std::size_t{1} << 30);
  if (const auto space = host::address_space_limit()) memory = std::min(memory, *space);
  return memory / 4;
}

}  // namespace seqaudit
