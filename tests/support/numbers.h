// Test support: numbers to and from GMP, operands of chosen shapes, and
// buffers of exact size, so that the sanitizer build sees any read past an
// operand's length or write past a destination's room.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "arith.h"

namespace testsupport {

using arith::uint;
using arith::word;

// Value of a number in the layout of arith.h (sign included).
mpz_class to_mpz(const word* x);

// Writes v in normal form into x, which must have room for it.
void from_mpz(const mpz_class& v, word* x);

// Limb count of v in normal form (1 for zero).
int limbs_of(const mpz_class& v);

// Word 0 and limbs as text, for failure messages: "{4, 0x0000, 0x0001}".
std::string words(const word* x);

// A number from word 0 and limbs as written in the tests: make({4, 0, 1}).
std::vector<word> make(std::initializer_list<unsigned> ws);

// True when x is in normal form (top limb non-zero unless zero, zero unsigned).
bool normal(const word* x);

// A heap array of exactly `count` words, so the sanitizer catches accesses
// beyond it. Filled with a marker value so that stale words show up.
class Exact {
 public:
  explicit Exact(int count, word fill = static_cast<word>(0x5A5A));
  // Exactly the words of v in normal form, plus `extra` words of room.
  static Exact of(const mpz_class& v, int extra = 0);
  word* get() { return data_.get(); }
  const word* get() const { return data_.get(); }
  operator word*() { return data_.get(); }
  operator const word*() const { return data_.get(); }
  int size() const { return count_; }

 private:
  std::unique_ptr<word[]> data_;
  int count_;
};

// Shapes that break carry chains and long division.
enum class Shape {
  uniform,    // every limb random
  runs,       // long runs of 0x0000 and 0xFFFF
  ones,       // all limbs 0xFFFF
  sparse,     // mostly zero limbs inside
  top8000,    // top limb 0x8000, the rest random
  topFFFF,    // top limb 0xFFFF, the rest random
};
inline constexpr Shape kAllShapes[] = {Shape::uniform, Shape::runs,    Shape::ones,
                                       Shape::sparse,  Shape::top8000, Shape::topFFFF};

// Random source of the tests. The seed is fixed unless SEQAUDIT_TEST_SEED is
// set; a seed taken from there is printed so a failure can be replayed.
class Random {
 public:
  Random();
  explicit Random(std::uint64_t seed) : rng_(seed) {}
  // A non-negative number of exactly `limbs` limbs (top limb non-zero) in the
  // given shape.
  mpz_class number(int limbs, Shape shape = Shape::uniform);
  // A number of 1 .. max_limbs limbs in a random shape.
  mpz_class any(int max_limbs);
  std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_); }
  uint limb() { return static_cast<uint>(below(65536)); }
  std::mt19937_64& engine() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

std::uint64_t test_seed();

}  // namespace testsupport
