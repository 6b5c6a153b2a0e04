// The contracts of the arithmetic, checked in the sanitizer build: each kind
// of broken contract ends the program at the call that broke it. Elsewhere
// the checks are compiled out, not even evaluated.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"

namespace {

// The two halves test opposite promises of one macro, so a build runs just the half that matches
// its setting.
TEST(Contracts, CheckedInTheSanitizerBuildOnly) {
#ifdef SEQAUDIT_CONTRACTS
  // The threadsafe style starts the test program afresh for each death test, so the dying child
  // does not depend on what a plain fork would have copied.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The message quotes the condition as it stands in the source. The pattern is a regular
  // expression, hence the escaped plus sign.
  EXPECT_DEATH(ARITH_EXPECT(1 + 1 == 3), "contract broken: 1 \\+ 1 == 3");
#else
  // The condition has a side effect on purpose: if the macro evaluated it, the counter would be 1
  // and not 0.
  int evaluated = 0;
  ARITH_EXPECT(++evaluated == 0);
  EXPECT_EQ(evaluated, 0);
#endif
}

#ifdef SEQAUDIT_CONTRACTS

using arith::big;
using arith::word;

// The call runs in the child that dies, so what it writes to static storage does not reach the
// cases after it.
struct Broken {
  const char* what;
  std::function<void()> call;
};

TEST(Contracts, EachKindOfBreachEndsTheProgramAtTheCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Word 0 holds the length in bytes and the limbs follow, lowest first: {4, 7, 0} claims two
  // limbs, of which the top one is zero.
  static const word top_zero[3] = {4, 7, 0};
  // 0x8002 is the sign bit 0x8000 over a length of 2 bytes, so this is -7.
  static const word negative[2] = {static_cast<word>(0x8002), 7};
  static const word signed_zero[2] = {static_cast<word>(0x8002), 0};
  static const word odd_length[2] = {3, 7};
  static const word seven[2] = {2, 7};
  static const word nine[2] = {2, 9};
  // The operands and the room are static so that the lambdas can use them without a capture.
  static word room[2 * arith::kWiderWords];
  const Broken cases[] = {
      {"a top limb of zero", [] { arith::UCMP(top_zero, seven); }},
      {"a sign on a magnitude", [] { arith::TDIV1(negative, 3); }},
      {"zero with a sign", [] { arith::scmp(signed_zero, seven); }},
      {"an odd byte length", [] { arith::UADD(odd_length, seven, room); }},
      {"a product longer than any scratch", [] {
         // A length of 200 bytes is 100 limbs. The top limb is set to 1, so that a zero top limb
         // is not the contract that breaks.
         static word x[101] = {2 * 100};
         x[100] = 1;
         arith::UMUL(x, x, room);
       }},
      {"a big too long", [] {
         big p[1];
         int alfa[1];
         int c = 0;
         word f[2] = {2, 3};
         word n[52] = {2 * 50};
         n[50] = 1;
         arith::reduce(f, n, room, p, alfa, &c);
       }},
      {"a difference below zero", [] { arith::USUB(seven, nine, room); }},
      {"a division by zero word", [] { arith::TDIV1(seven, 0); }},
      {"a division by zero", [] { arith::udiv(nine, arith::zero, room, room + 100); }},
      {"quotient and remainder the same", [] { arith::udiv(nine, seven, room, room); }},
      {"a shift by 16", [] {
         room[0] = 2;
         room[1] = 1;
         arith::SHIFTLEFT(room, 16);
       }},
      {"a result partly over its operand", [] {
         // The operand fills words 0 to 2 and the result would start at word 1, over limbs still
         // to be read.
         room[0] = 4;
         room[1] = 1;
         room[2] = 1;
         arith::UMUL1(3, room, room + 1);
       }},
      {"a root into its own operand", [] {
         room[0] = 2;
         room[1] = 9;
         arith::BigUnsSqrt(room, room);
       }},
      {"digit arrays partly over each other", [] {
         static std::uint64_t d[4] = {1, 2, 3, 4};
         // A result exactly over an operand is allowed for add_n; here it is shifted by one digit,
         // and d[1] would be written before it is read as an operand.
         arith::digits::add_n(d + 1, d, d, 3);
       }},
      {"a multiply-accumulate over its operand", [] {
         static std::uint64_t d[2] = {1, 2};
         arith::digits::addmul_1(d, d, 2, 3);
       }},
  };
  for (const Broken& c : cases) EXPECT_DEATH(c.call(), "contract broken") << c.what;
}
#endif

}  // namespace
