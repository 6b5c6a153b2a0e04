// The sieve's entry: the setup for n, the threads that sieve until the
// relations are enough, then the matrix, its dependencies and the square
// roots. Every thread sieves families of its own, numbered from one
// counter; their relations are merged under one lock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "arith.h"
#include "sieve/factor_base.h"
#include "sieve/gf2_matrix.h"
#include "sieve/multiplier.h"
#include "sieve/parameters.h"
#include "sieve/relations.h"
#include "sieve/sieve_worker.h"
#include "sieve/square_root.h"

namespace arith {

namespace {

using namespace sieve;
using Clock = std::chrono::steady_clock;

// Rows beyond the columns, so that the matrix has dependencies to spare.
constexpr std::size_t kExtraRelations = 64;
// Rounds of more relations when every dependency gave a trivial factor.
constexpr int kRounds = 4;

struct Shared {
  std::mutex mutex;
  std::condition_variable enough;
  Relations relations;
  std::size_t needed = 0;
  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> next_family{0};
  std::atomic<bool> out_of_memory{false};
};

void sieve_until_done(const Setup& setup, Shared& shared) {
  try {
    auto worker = std::make_unique<SieveWorker>(setup);
    while (!shared.done.load()) {
      const std::uint64_t family = shared.next_family.fetch_add(1);
      worker->sieve_family(family, shared.done, [&shared](const std::vector<Found>& found) {
        if (found.empty()) return;
        std::lock_guard lock(shared.mutex);
        for (const Found& r : found)
          shared.relations.add(r.y.data(), static_cast<int>(r.y.size()), r.factors.data(),
                               static_cast<int>(r.factors.size()), r.l1, r.l2);
        if (shared.relations.found() >= shared.needed) {
          shared.done = true;
          shared.enough.notify_all();
        }
      });
    }
  } catch (const std::bad_alloc&) {
    std::lock_guard lock(shared.mutex);
    shared.out_of_memory = true;
    shared.done = true;
    shared.enough.notify_all();
  }
}

int decimal_digits(const word* n) { return static_cast<int>(std::floor(std::log10(doubleValue(n)))) + 1; }

// The matrix of the combinations: a column for the sign and each prime of
// the base, a one where the combination has it to an odd power.
SparseMatrix matrix_of(const Relations& relations, const std::vector<std::vector<std::uint32_t>>& rows,
                       int columns) {
  SparseMatrix m;
  m.column_count = static_cast<std::uint32_t>(columns);
  std::vector<std::uint8_t> odd(static_cast<std::size_t>(columns), 0);
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(columns), 0);
  std::vector<std::uint32_t> touched;
  std::vector<std::uint32_t> row;
  for (const auto& combination : rows) {
    touched.clear();
    for (std::uint32_t r : combination) {
      const std::uint32_t* f = relations.factors(r);
      for (int t = 0; t < relations.factor_count(r); ++t) {
        if (seen[f[t]] == 0) {
          seen[f[t]] = 1;
          touched.push_back(f[t]);
        }
        odd[f[t]] ^= 1;
      }
    }
    row.clear();
    for (std::uint32_t c : touched) {
      if (odd[c] != 0) row.push_back(c);
      odd[c] = 0;
      seen[c] = 0;
    }
    std::sort(row.begin(), row.end());
    m.add_row(row.data(), row.data() + row.size());
  }
  return m;
}

SieveEnd run_sieve(const word* n, const FactorWatch& watch, big* parts, int* count) {
  const Clock::time_point start = Clock::now();
  const int digits = decimal_digits(n);
  if (digits < 20 || digits > 130 || odd(n) == 0) return SieveEnd::failed;
  auto setup = std::make_unique<Setup>();
  setup->n = Words::of(n);
  const std::uint32_t k = choose_multiplier(setup->n);
  mul_small(setup->n, k, setup->kn);
  setup->par = parameters_for(digits);
  setup->seed = watch.seed;
  if (const std::uint32_t p = build_factor_base(setup->n, k, setup->par.primes, setup->fb); p != 0) {
    uint_to_number(0, parts[0]);
    Words(p).to(parts[0]);
    wide quotient;
    big rem;
    udiv(n, parts[0], quotient, rem);
    UMOV(quotient, parts[1]);
    *count = 2;
    return SieveEnd::split;
  }
  complete_setup(*setup);

  Shared shared;
  shared.needed = static_cast<std::size_t>(setup->fb.size()) + kExtraRelations;
  const int threads = std::max(1, watch.threads);
  auto tell = [&](double elapsed) {
    if (watch.progress == nullptr) return;
    FactorProgress now{"siqs", digits, 0, 0, 0};
    std::size_t found = 0;
    {
      std::lock_guard lock(shared.mutex);
      found = shared.relations.found();
    }
    now.relations = static_cast<long>(found);
    now.relations_needed = static_cast<long>(shared.needed);
    now.rate = elapsed > 0 ? static_cast<double>(found) / elapsed : 0;
    if (now.rate > 0 && found < shared.needed) now.seconds_left = static_cast<double>(shared.needed - found) / now.rate;
    watch.progress(watch.context, now);
  };
  tell(0);
  for (int round = 0; round < kRounds; ++round) {
    SieveEnd end = SieveEnd::split;
    {
      shared.done = false;
      std::vector<std::thread> pool;
      try {
        for (int t = 0; t < threads; ++t) pool.emplace_back(sieve_until_done, std::cref(*setup), std::ref(shared));
      } catch (...) {
        shared.done = true;
        for (auto& t : pool) t.join();
        return SieveEnd::out_of_memory;
      }
      Clock::time_point last_told = Clock::now();
      std::unique_lock lock(shared.mutex);
      while (!shared.done) {
        shared.enough.wait_for(lock, std::chrono::milliseconds(50));
        if (shared.done) break;
        lock.unlock();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (watch.stop()) {
          end = SieveEnd::stopped;
        } else if (watch.seconds > 0 && elapsed >= watch.seconds) {
          end = SieveEnd::out_of_time;
        } else if (Clock::now() - last_told >= std::chrono::milliseconds(250)) {
          tell(elapsed);
          last_told = Clock::now();
        }
        lock.lock();
        if (end != SieveEnd::split) shared.done = true;
      }
      lock.unlock();
      for (auto& t : pool) t.join();
    }
    if (shared.out_of_memory) return SieveEnd::out_of_memory;
    if (end != SieveEnd::split) return end;
    tell(std::chrono::duration<double>(Clock::now() - start).count());

    const auto rows = shared.relations.combinations();
    const SparseMatrix m = matrix_of(shared.relations, rows, setup->fb.size());
    const std::vector<std::uint64_t> dependencies = find_dependencies(m, watch.seed, threads);
    const std::vector<Part> found = split_by_dependencies(n, setup->fb, shared.relations, rows, dependencies);
    if (found.size() >= 2) {
      // More parts than room: the last ones multiplied together again.
      const std::size_t kept = std::min<std::size_t>(found.size(), kSieveParts);
      for (std::size_t i = 0; i < kept; ++i) UMOV(found[i].value, parts[i]);
      for (std::size_t i = kept; i < found.size(); ++i) {
        wide product;
        UMUL(parts[kept - 1], found[i].value, product);
        UMOV(product, parts[kept - 1]);
      }
      *count = static_cast<int>(kept);
      return SieveEnd::split;
    }
    shared.needed += static_cast<std::size_t>(setup->fb.size()) / 20 + kExtraRelations;
  }
  return SieveEnd::failed;
}

}  // namespace

SieveEnd quadratic_sieve(const word* n, const FactorWatch& watch, big* parts, int* count) {
  *count = 0;
  try {
    return run_sieve(n, watch, parts, count);
  } catch (const std::bad_alloc&) {
    *count = 0;
    return SieveEnd::out_of_memory;
  }
}

}  // namespace arith
