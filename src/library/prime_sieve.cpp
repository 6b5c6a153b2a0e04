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
  for (long i = 0; i < words; ++i) bits_[i] = ~std::uint64_t{0};
  // 0 and 1 are no primes.
  for (long v = lo; v < 2 && v < lo + len; ++v) bits_[(v - lo) >> 6] &= ~(std::uint64_t{1} << ((v - lo) & 63));
  const long end = lo + len;
  for (const std::uint32_t p : base_primes().p) {
    const long q = p;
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
