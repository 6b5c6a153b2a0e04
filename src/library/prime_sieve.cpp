// A sieve of Eratosthenes in windows.
#include "library/prime_sieve.h"

#include <array>

namespace arith::detail {

namespace {

constexpr int kBaseLimit = 1 << 17;
constexpr int kBaseCount = 12251;  // primes below 2^17

struct BasePrimes {
  std::array<std::uint32_t, kBaseCount> p{};
  BasePrimes() {
    static bool composite[kBaseLimit];
    int k = 0;
    for (int i = 2; i < kBaseLimit; ++i) {
      if (composite[i]) continue;
      p[static_cast<std::size_t>(k++)] = static_cast<std::uint32_t>(i);
      for (long j = static_cast<long>(i) * i; j < kBaseLimit; j += i) composite[j] = true;
    }
  }
};

const BasePrimes& base_primes() {
  static const BasePrimes base;
  return base;
}

}  // namespace

void PrimeWindow::sieve(long lo, long len) {
  lo_ = lo;
  const long words = (len + 63) / 64;
  // The primes up to 13 strike a pattern that repeats every q words (64 q
  // numbers are a multiple of q), laid down a word at a time: they would
  // take more than half of the strokes one by one.
  constexpr int kPatterned = 6;  // 2 3 5 7 11 13
  constexpr int kSmall[kPatterned] = {2, 3, 5, 7, 11, 13};
  std::uint64_t pattern[kPatterned][13] = {};
  for (int k = 0; k < kPatterned; ++k) {
    const long q = kSmall[k];
    for (long w = 0; w < q; ++w) {
      for (long i = 0; i < 64; ++i) {
        if ((lo + 64 * w + i) % q == 0) pattern[k][w] |= std::uint64_t{1} << i;
      }
    }
  }
  int at[kPatterned] = {};
  for (long w = 0; w < words; ++w) {
    std::uint64_t struck = 0;
    for (int k = 0; k < kPatterned; ++k) {
      struck |= pattern[k][at[k]];
      if (++at[k] == kSmall[k]) at[k] = 0;
    }
    bits_[w] = ~struck;
  }
  const long end = lo + len;
  for (const int q : kSmall) {
    if (q >= lo && q < end) bits_[(q - lo) >> 6] |= std::uint64_t{1} << ((q - lo) & 63);
  }
  // 0 and 1 are no primes.
  for (long v = lo; v < 2 && v < end; ++v) bits_[(v - lo) >> 6] &= ~(std::uint64_t{1} << ((v - lo) & 63));
  for (std::size_t k = kPatterned; k < base_primes().p.size(); ++k) {
    const long q = base_primes().p[k];
    if (q * q >= end) break;
    long first = (lo + q - 1) / q * q;
    if (first < q * q) first = q * q;
    for (long v = first; v < end; v += q) {
      const long i = v - lo;
      bits_[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
    }
  }
}

}  // namespace arith::detail
