// A number of the library held by value, so that the lines of a sequence
// can be kept in containers, and the conversions the text format needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arith.h"

namespace text {

struct Number {
  arith::big w = {2, 0};
  const arith::word* get() const { return w; }
  arith::word* get() { return w; }
};

// Reads a run of decimal digits (at least one, nothing else). False when the
// value has more significant digits than every number that fits a big has:
// string_to_number would take it modulo 2^784, silently another number.
bool read_decimal(std::string_view digits, Number& n);

std::string decimal(const arith::word* n);

int compare(const Number& a, const Number& b);

// A hash of a number's value (its length word and limbs), mixed so that its
// low bits, which pick a table's slot, depend on every limb.
std::uint64_t hash_of(const arith::word* n);

// The order of compare, for ordered containers of numbers.
struct NumberLess {
  bool operator()(const Number& a, const Number& b) const { return compare(a, b) < 0; }
};

}  // namespace text
