// Helpers of the kernel tests: operands in buffers of exact size and the
// aliasing forms an operation is called in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/numbers.h"

namespace kerneltest {

using testsupport::Exact;
using testsupport::limbs_of;
using testsupport::to_mpz;
using testsupport::words;
using arith::word;

// A buffer holding v with room for `room` limbs in all (never less than v's
// own), as an operand that is also a destination needs.
inline Exact holding(const mpz_class& v, int room) {
  return Exact::of(v, std::max(0, room - limbs_of(v)));
}

// A destination with exactly `room` limbs of room.
inline Exact room_for(int room) { return Exact(room + 1); }

// z = op(x, y) in each aliasing form that the operands allow: a separate
// destination, the destination over x, over y, and, when both operands are
// the same value, x and y one number with and without the destination.
// `room` is the destination room the operation promises to stay within.
template <class Op>
void each_alias(Op op, const mpz_class& a, const mpz_class& b, const mpz_class& want, int room) {
  const std::string in = a.get_str(16) + ", " + b.get_str(16);
  auto check = [&](const word* z, const char* form) {
    EXPECT_EQ(to_mpz(z), want) << form << " of " << in << " gave " << words(z);
    EXPECT_TRUE(testsupport::normal(z)) << form << " of " << in << " gave " << words(z);
  };
  {
    Exact x = Exact::of(a), y = Exact::of(b), z = room_for(room);
    op(x, y, z);
    check(z, "separate");
    EXPECT_EQ(to_mpz(x), a) << "first operand changed, " << in;
    EXPECT_EQ(to_mpz(y), b) << "second operand changed, " << in;
  }
  {
    Exact x = holding(a, room), y = Exact::of(b);
    op(x, y, x);
    check(x, "result over first");
    EXPECT_EQ(to_mpz(y), b) << "second operand changed, " << in;
  }
  {
    Exact x = Exact::of(a), y = holding(b, room);
    op(x, y, y);
    check(y, "result over second");
    EXPECT_EQ(to_mpz(x), a) << "first operand changed, " << in;
  }
  if (a == b) {
    {
      Exact x = Exact::of(a), z = room_for(room);
      op(x, x, z);
      check(z, "one operand twice");
      EXPECT_EQ(to_mpz(x), a) << "operand changed, " << in;
    }
    {
      Exact x = holding(a, room);
      op(x, x, x);
      check(x, "all one number");
    }
  }
}

// Lengths that every length-generic loop must get right: each of 1 .. 98.
inline std::vector<int> all_lengths() {
  std::vector<int> v;
  for (int n = 1; n <= 98; ++n) v.push_back(n);
  return v;
}

// Partner lengths for a length n: the short ones, its neighbours and n
// itself, so that tails of every size meet every other.
inline std::vector<int> partner_lengths(int n, testsupport::Random& rnd) {
  std::vector<int> v = {1, 2, 3, 4, 5, n, static_cast<int>(1 + rnd.below(98))};
  if (n > 1) v.push_back(n - 1);
  if (n < 98) v.push_back(n + 1);
  return v;
}

inline testsupport::Shape any_shape(testsupport::Random& rnd) {
  return testsupport::kAllShapes[rnd.below(std::size(testsupport::kAllShapes))];
}

}  // namespace kerneltest
