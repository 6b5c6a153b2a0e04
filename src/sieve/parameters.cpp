#include "sieve/parameters.h"
#include <cstdio>
#include <cstdlib>

namespace arith::sieve {

namespace {

struct Row {
  int digits;
  Parameters p;
};

// Measured on the 15-core machine of the project (see bench/README.md).
constexpr Row kTable[] = {
    {20, {80, 1, 20, false, 1.8, 2}},
    {30, {200, 1, 30, false, 1.8, 2}},
    {40, {450, 1, 40, false, 1.8, 3}},
    {50, {1200, 2, 50, false, 1.8, 3}},
    {60, {2500, 4, 60, false, 1.8, 4}},
    {70, {5000, 6, 70, true, 1.85, 4}},
    {80, {10000, 8, 80, true, 1.85, 5}},
    {90, {20000, 12, 90, true, 1.9, 5}},
    {100, {40000, 16, 100, true, 1.9, 6}},
    {110, {70000, 20, 100, true, 1.9, 6}},
    {120, {100000, 24, 100, true, 1.9, 6}},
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
  if (const char* e = std::getenv("SIQS_PARAMS")) {  // TUNING
    int dl = 0;
    std::sscanf(e, "%d,%d,%lf,%d,%lf,%lf", &p.primes, &p.blocks, &p.large_factor, &dl, &p.double_exponent, &p.threshold_slack);
    p.double_large = dl != 0;
  }
  return p;
}

}  // namespace arith::sieve
