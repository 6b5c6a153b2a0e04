// The 15-bit pseudo-random source behind the library's random numbers.
//
// The built-in generator is the portable example generator of the C standard
// (next = next * 1103515245 + 12345, value (next / 65536) % 32768), starting
// from 1 and never seeded, so every run draws the same values on every host
// whatever its own rand() does; each thread has a generator of its own. Tests replace it with a script of their own.
#pragma once

namespace host {

inline constexpr int kRandomMax = 32767;

// The next value, 0 .. 32767.
int random15();

// Draws from `source` (values 0 .. 32767) instead of the built-in generator
// until reset; nullptr goes back to the built-in generator where it stood.
void set_random_source(int (*source)());

// Back to the built-in generator at its start, as a new run sees it (that of
// the calling thread).
void reset_random_source();

}  // namespace host
