// Which of the primes below 256 divide a number, for the walk's first step
// on every term: one pass over the number gives its remainders by six
// products of consecutive primes, each product a machine word, and each
// prime is then tested against its product's remainder by one product with
// the prime's inverse instead of a division.
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"
#include "kernel/room.h"
#include "library/prime_list.h"

namespace arith {

namespace {

using detail::u64;

constexpr const std::array<uint, kPrimeCount>& kPrimes = detail::kPrimeList;

// An odd prime p divides r exactly when r / p is an integer, that is when
// r times p's inverse modulo 2^64 is at most (2^64 - 1) / p: the multiples
// of p are the only numbers that this product maps below that bound.
struct OddPrime {
  u64 inverse;
  u64 limit;
};

// The primes first .. last - 1 of the table, whose product, shifted up to
// the top bit, is the divisor: a remainder by the shifted product keeps
// every remainder by the primes in it.
struct Group {
  digits::Divisor product{u64{1} << 63};
  int first = 0;
  int last = 0;
};

constexpr int kGroups = 6;

constexpr std::array<Group, kGroups> kGroupsOfPrimes = [] {
  std::array<Group, kGroups> groups{};
  int at = 1;  // 2 is read from the lowest bit
  for (Group& g : groups) {
    u64 product = 1;
    g.first = at;
    while (at < kSmallPrimeCount && product <= ~u64{0} / kPrimes[at]) product *= kPrimes[at++];
    g.last = at;
    g.product = digits::Divisor(product << std::countl_zero(product));
  }
  return groups;
}();
static_assert(kGroupsOfPrimes[kGroups - 1].last == kSmallPrimeCount, "six words hold the odd primes below 256");

constexpr std::array<OddPrime, kSmallPrimeCount> kOddPrimes = [] {
  std::array<OddPrime, kSmallPrimeCount> odd{};
  for (int i = 1; i < kSmallPrimeCount; ++i)
    odd[i] = OddPrime{digits::inverse_of_odd(kPrimes[i]), ~u64{0} / kPrimes[i]};
  return odd;
}();

// The group of each odd prime.
constexpr std::array<int, kSmallPrimeCount> kGroupOf = [] {
  std::array<int, kSmallPrimeCount> group{};
  for (int g = 0; g < kGroups; ++g)
    for (int i = kGroupsOfPrimes[g].first; i < kGroupsOfPrimes[g].last; ++i) group[i] = g;
  return group;
}();

// Whether prime i leaves a remainder (1) or divides (0).
template <std::size_t I>
std::uint64_t leaves_remainder(const u64* rem) {
  return std::uint64_t{kOddPrimes[I].limit < rem[kGroupOf[I]] * kOddPrimes[I].inverse};
}

// The tests of primes 53 down to 1 written out one after the other, each
// with its constants in the code, their answers shifted in from below one
// by one: as a loop they cost twice as much.
template <std::size_t... I>
std::uint64_t odd_divisors(const u64* rem, std::index_sequence<I...>) {
  std::uint64_t remainders = 0;
  ((remainders = 2 * remainders + leaves_remainder<kSmallPrimeCount - 1 - I>(rem)), ...);
  return ~remainders << 1 & ~(~std::uint64_t{0} << kSmallPrimeCount) & ~std::uint64_t{1};
}

}  // namespace

std::uint64_t small_prime_divisors(const word* n) {
  ARITH_EXPECT(contract::magnitude(n, kBigLimbs));
  u64 x[detail::kBigDigits];
  const int words = detail::gather(n, detail::magnitude_limbs(n), x);

  // The remainders side by side, digit by digit from the top: the six
  // chains of products do not wait for each other.
  // The top digit is below twice every divisor: one subtraction at most.
  u64 rem[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    const u64 top = x[words - 1];
    rem[g] = top < kGroupsOfPrimes[g].product.d ? top : top - kGroupsOfPrimes[g].product.d;
  }
  for (int i = words - 2; i >= 0; --i)
    for (int g = 0; g < kGroups; ++g) digits::divide(rem[g], x[i], kGroupsOfPrimes[g].product, rem[g]);

  return std::uint64_t{(x[0] & 1) == 0} | odd_divisors(rem, std::make_index_sequence<kSmallPrimeCount - 1>());
}

}  // namespace arith
