#include "sieve/parameters.h"

namespace arith::sieve {

namespace {

struct Row {
  int digits;
  Parameters p;
};

// Measured on the 15-core machine of the project (see bench/README.md).
constexpr Row kTable[] = {
    {20, {80, 1, 20, false, 1.8, 2}},
    {30, {200, 1, 30, false, 1.8, 3}},
    {40, {450, 1, 40, false, 1.8, 4}},
    {50, {1500, 2, 50, false, 1.8, 6}},
    {60, {4000, 2, 100, false, 1.8, 10}},
    // Products of two large primes pay from here on.
    {65, {5000, 3, 80, true, 1.8, 2}},
    {70, {6000, 3, 60, true, 1.8, 2}},
    {80, {12000, 4, 60, true, 1.85, 2}},
    {90, {24000, 6, 60, true, 1.85, 2}},
    {100, {45000, 8, 60, true, 1.85, 2}},
    {110, {70000, 10, 60, true, 1.85, 2}},
    {120, {100000, 12, 60, true, 1.85, 2}},
};
constexpr int kRows = sizeof kTable / sizeof kTable[0];

}  // namespace

Parameters parameters_for(int digits) {
  if (digits <= kTable[0].digits) return kTable[0].p;
  if (digits >= kTable[kRows - 1].digits) return kTable[kRows - 1].p;
  int i = 0;
  while (kTable[i + 1].digits < digits) ++i;
  const Row& a = kTable[i];
  const Row& b = kTable[i + 1];
  const double t = static_cast<double>(digits - a.digits) / (b.digits - a.digits);
  auto mix = [t](double x, double y) { return x + t * (y - x); };
  Parameters p = a.p;
  p.primes = static_cast<int>(mix(a.p.primes, b.p.primes));
  p.blocks = static_cast<int>(mix(a.p.blocks, b.p.blocks) + 0.5);
  p.large_factor = mix(a.p.large_factor, b.p.large_factor);
  p.double_large = t < 0.5 ? a.p.double_large : b.p.double_large;
  p.double_exponent = mix(a.p.double_exponent, b.p.double_exponent);
  p.threshold_slack = mix(a.p.threshold_slack, b.p.threshold_slack);
  return p;
}

}  // namespace arith::sieve
