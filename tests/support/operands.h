// Helpers of the tests of the kernel and of the library's word operations: operands in buffers of exact size and the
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

// Divides n by d with q and r in buffers of exactly the room promised to the
// caller, in each way q and r may lie over the operands; returns false after
// the first failure so a broken division reports once, not thousands of times.
inline bool divides_like_gmp(const mpz_class& n, const mpz_class& d) {
  const mpz_class want_q = n / d, want_r = n % d;
  const int q_room = std::max(limbs_of(n) - limbs_of(d) + 2, 1);
  // No more than the remainder's own limbs: a remainder of a 49-limb divisor
  // must fit a 49-limb number.
  const int r_room = limbs_of(want_r);
  const std::string in = n.get_str(16) + " / " + d.get_str(16);
  bool ok = true;
  auto verify = [&](const word* q, const word* r, const char* form) {
    EXPECT_EQ(to_mpz(q), want_q) << form << ": quotient of " << in << " was " << words(q);
    EXPECT_EQ(to_mpz(r), want_r) << form << ": remainder of " << in << " was " << words(r);
    EXPECT_TRUE(testsupport::normal(q) && testsupport::normal(r)) << form << ": " << in << " gave " << words(q) << " " << words(r);
    ok = ok && to_mpz(q) == want_q && to_mpz(r) == want_r && testsupport::normal(q) && testsupport::normal(r);
  };
  auto unchanged = [&](const word* x, const mpz_class& v, const char* what) {
    EXPECT_EQ(to_mpz(x), v) << what << " changed by " << in;
    ok = ok && to_mpz(x) == v;
  };
  {
    Exact u = Exact::of(n), dv = Exact::of(d), q = room_for(q_room), r = room_for(r_room);
    arith::udiv(u, dv, q, r);
    verify(q, r, "separate");
    unchanged(u, n, "dividend");
    unchanged(dv, d, "divisor");
  }
  {
    Exact u = holding(n, q_room), dv = Exact::of(d), r = room_for(r_room);
    arith::udiv(u, dv, u, r);
    verify(u, r, "quotient over dividend");
    unchanged(dv, d, "divisor");
  }
  {
    Exact u = Exact::of(n), dv = holding(d, q_room), r = room_for(r_room);
    arith::udiv(u, dv, dv, r);
    verify(dv, r, "quotient over divisor");
    unchanged(u, n, "dividend");
  }
  {
    Exact u = holding(n, r_room), dv = Exact::of(d), q = room_for(q_room);
    arith::udiv(u, dv, q, u);
    verify(q, u, "remainder over dividend");
    unchanged(dv, d, "divisor");
  }
  {
    Exact u = Exact::of(n), dv = holding(d, r_room), q = room_for(q_room);
    arith::udiv(u, dv, q, dv);
    verify(q, dv, "remainder over divisor");
    unchanged(u, n, "dividend");
  }
  {
    Exact u = holding(n, q_room), dv = holding(d, r_room);
    arith::udiv(u, dv, u, dv);
    verify(u, dv, "quotient over dividend, remainder over divisor");
  }
  {
    Exact u = holding(n, r_room), dv = holding(d, q_room);
    arith::udiv(u, dv, dv, u);
    verify(dv, u, "quotient over divisor, remainder over dividend");
  }
  return ok;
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
