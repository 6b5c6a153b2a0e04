// What the threads of a program with many of them cost in address space,
// kept small: under an address-space limit (ulimit -v) a run on several
// threads should fit where the run on one does.
#pragma once

#include <cstddef>

namespace host {

// The stack of every thread started from now on.
inline constexpr std::size_t kThreadStackBytes = std::size_t{1} << 20;

// From now on every thread gets a stack of kThreadStackBytes (the default
// is the main thread's, 8 MiB on most systems), and all threads allocate
// from one heap: the C library would otherwise reserve 64 MiB of address
// space for each thread's heap of its own. Called before the first thread
// is started.
void keep_threads_small();

}  // namespace host
