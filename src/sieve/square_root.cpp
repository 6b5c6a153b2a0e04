/*
 * Turns each dependency into a congruence x^2 = z^2 mod n and splits n by gcds. For a dependency
 * bit in use, the y values of its relations are multiplied into x while the exponents of their
 * primes are added up; half of each exponent goes into z through Product. The difference x - z is
 * then tried on each part found so far, so later dependencies refine what earlier ones split.
 */
#include "sieve/square_root.h"

#include <unordered_map>

#include "sieve/words.h"

namespace arith::sieve {

namespace {

// r = a b mod n.
void mulmod(const word* a, const word* b, const word* n, word* r) {
  // The product has a buffer of its own, so r may be a, as it is for both running values below.
  wide product;
  UMUL(a, b, product);
  wide quotient;
  udiv(product, n, quotient, r);
}

// A product of many small factors mod n: they are gathered in a number of
// 64-bit digits up to n's size and only then multiplied in, one reduction
// for dozens of factors.
class Product {
 public:
  Product(const word* n) : n_(n), digits_(Words::of(n).n) { UMOV(one, value_); }
  void times(std::uint64_t f) {
    // A factor adds at most one 64-bit digit, so flushing here keeps gathered_ within n's digit
    // count. f must be below 2^63, or the cast makes it negative.
    if (gathered_.n >= digits_) flush();
    mul_small(gathered_, static_cast<std::int64_t>(f), gathered_);
  }
  const word* value() {
    flush();
    return value_;
  }

 private:
  void flush() {
    big g;
    gathered_.to(g);
    mulmod(value_, g, n_, value_);
    gathered_ = Words(1);
  }
  const word* n_;
  int digits_;
  big value_;
  Words gathered_{1};
};

}  // namespace

std::vector<Part> split_by_dependencies(const word* n, const FactorBase& fb, const Relations& relations,
                                        const std::vector<std::vector<std::uint32_t>>& rows,
                                        const std::vector<std::uint64_t>& dependencies) {
  std::vector<Part> parts(1);
  UMOV(n, parts[0].value);
  std::uint64_t used = 0;
  for (std::uint64_t d : dependencies) used |= d;
  std::vector<std::uint32_t> exponent(static_cast<std::size_t>(fb.size()));
  for (int k = 0; k < 64; ++k) {
    if ((used >> k & 1) == 0) continue;
    std::fill(exponent.begin(), exponent.end(), 0);
    std::unordered_map<std::uint64_t, std::uint32_t> large;
    big x;
    UMOV(one, x);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if ((dependencies[i] >> k & 1) == 0) continue;
      for (std::uint32_t r : rows[i]) {
        Words y;
        y.n = relations.y_digits(r);
        for (int t = 0; t < y.n; ++t) y.w[t] = relations.y(r)[t];
        big yb;
        big reduced;
        wide quotient;
        y.to(yb);
        udiv(yb, n, quotient, reduced);
        mulmod(x, reduced, n, x);
        const std::uint32_t* f = relations.factors(r);
        for (int t = 0; t < relations.factor_count(r); ++t) ++exponent[f[t]];
        for (int w = 0; w < 2; ++w)
          if (relations.large(r, w) != 1) ++large[relations.large(r, w)];
      }
    }
    // Z, the square root of the other side; every exponent is even.
    Product root(n);
    bool even = true;
    // p^6 is the square of p^3, so p goes in three times. Index 0 gives no factor and is only
    // checked for evenness.
    for (int i = 1; i < fb.size(); ++i) {
      even = even && exponent[i] % 2 == 0;
      for (std::uint32_t t = 0; t < exponent[i] / 2; ++t) root.times(fb.prime[i]);
    }
    for (const auto& [p, e] : large) {
      even = even && e % 2 == 0;
      for (std::uint32_t t = 0; t < e / 2; ++t) root.times(p);
    }
    big z;
    UMOV(root.value(), z);
    // Odd exponents were rounded down above, so z would be no root.
    if (!even || exponent[0] % 2 != 0) continue;
    big difference;
    // Adding n first keeps the difference from going negative: n = 91, x = 3, z = 10 give 84, and
    // gcd(91, 84) = 7 leaves the parts 7 and 13.
    if (UCMP(x, z) >= 0) {
      USUB(x, z, difference);
    } else {
      big sum;
      UADD(x, n, sum);
      USUB(sum, z, difference);
    }
    // Each part split by the gcd, the parts already found included.
    std::vector<Part> next;
    for (const Part& part : parts) {
      big g;
      ueuclid(part.value, difference, g);
      if (UCMP(g, one) == 0 || UCMP(g, part.value) == 0) {
        next.push_back(part);
        continue;
      }
      Part a;
      Part b;
      UMOV(g, a.value);
      wide quotient;
      big rem;
      // g divides the part, so the quotient is exact and the parts still multiply to n.
      udiv(part.value, g, quotient, rem);
      UMOV(quotient, b.value);
      next.push_back(a);
      next.push_back(b);
    }
    parts = std::move(next);
  }
  return parts;
}

}  // namespace arith::sieve
