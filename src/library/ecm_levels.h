// The levels of the elliptic-curve method in the complete factoring: the
// bounds of each, and the curves that find a factor of its size with the
// chance 1 - 1/e (the expected number of curves for one such factor).
//
// The counts are those of Dickman's function for the bounds used: a curve
// finds the prime p when its group order modulo p is b1-smooth but for one
// prime up to b2, which for a random number of size N has the probability
// rho(a) + integral from 1 to b of rho(a - t) / t dt, with a = ln N / ln b1
// and b = ln b2 / ln b1. The group order of Suyama's curves, divisible by 12
// and more often by higher powers of 2 and 3, is as smooth as a random
// number e^3.134 (about 23) times smaller than p; a factor of d digits is
// taken at p = 10^(d - 1/2), the middle of the d-digit primes.
//
// b2 = 100 b1: stage 2 costs some 26 ns a prime on a 60-digit number where
// stage 1 at b1 = 250000 takes 122 ms, so that stage 2 to 100 b1 adds a
// third to a curve, to 500 b1 half as much again as stage 1. With those
// costs the expected time for a factor of a level's size is least for b2
// from 100 to 120 times b1; at 500 b1 it is a third more, at 1000 b1 three
// quarters more, the curves saved not paying for the longer stage 2
// (bench/README.md).
#pragma once

namespace arith::detail {

struct EcmLevel {
  int digits;  // the size of factor the level is for
  long b1;
  long b2;
  int curves;
};

inline constexpr long kStage2Reach = 100;

inline constexpr EcmLevel kEcmLevels[] = {
    {15, 2000, kStage2Reach * 2000, 20},
    {20, 11000, kStage2Reach * 11000, 76},
    {25, 50000, kStage2Reach * 50000, 251},
    {30, 250000, kStage2Reach * 250000, 604},
    {35, 1000000, kStage2Reach * 1000000, 1518},
    {40, 3000000, kStage2Reach * 3000000, 4407},
    {45, 11000000, kStage2Reach * 11000000, 9367},
    {50, 43000000, kStage2Reach * 43000000, 17033},
};
inline constexpr int kEcmLevelCount = sizeof kEcmLevels / sizeof kEcmLevels[0];

}  // namespace arith::detail
