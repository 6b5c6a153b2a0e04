// The primes of a window of consecutive numbers, by a sieve with the primes
// below 2^17, so any window below 2^34 is exact. The factoring methods walk
// their bounds in such windows, which keeps the memory fixed however far the
// bounds go.
#pragma once

#include <bit>
#include <cstdint>

namespace arith::detail {

class PrimeWindow {
 public:
  static constexpr long kSpan = 1L << 19;  // numbers in one window
  static constexpr long kLimit = 1L << 34;  // first number not sieved exactly

  // Sieves [lo, lo + len), len at most kSpan, lo + len at most kLimit.
  void sieve(long lo, long len);
  // v lies in the window last sieved.
  bool prime(long v) const {
    const long i = v - lo_;
    return (bits_[i >> 6] >> (i & 63) & 1) != 0;
  }
  // The first prime of the window from v on, or `end` when there is none
  // below end; v and end lie in the window last sieved (end may be its end).
  long next_prime(long v, long end) const {
    long i = v - lo_;
    const long stop = end - lo_;
    while (i < stop) {
      const std::uint64_t rest = bits_[i >> 6] >> (i & 63);
      if (rest != 0) {
        i += std::countr_zero(rest);
        return i < stop ? lo_ + i : end;
      }
      i = (i | 63) + 1;
    }
    return end;
  }
  // Takes v, in the window last sieved, out of its primes: a user that
  // has dealt with a prime ahead of its walk meets it no more.
  void strike(long v) {
    const long i = v - lo_;
    bits_[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
  }

 private:
  long lo_ = 0;
  std::uint64_t bits_[kSpan / 64];
};

}  // namespace arith::detail
