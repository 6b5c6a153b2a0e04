#include "random_source.h"

#include <cstdint>

namespace host {

namespace {

// 32 bits are enough: the value only uses bits 16 to 30 of the state, and the
// lower 32 bits of the state evolve the same in any wider arithmetic. One
// state a thread: threads that draw at once (seqgen's jobs) do not race, and
// each draws the values a run on one thread would.
thread_local std::uint32_t state = 1;
int (*substitute)() = nullptr;

int builtin() {
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state / 65536u) % 32768u);
}

}  // namespace

int random15() { return substitute != nullptr ? substitute() : builtin(); }

void set_random_source(int (*source)()) { substitute = source; }

void reset_random_source() {
  substitute = nullptr;
  state = 1;
}

}  // namespace host
