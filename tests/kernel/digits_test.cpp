// The 64-bit digit layer against GMP's mpn functions: every operation at
// every length from 1 to 13 digits, on operands whose shapes make the longest
// carries and borrows, in each aliasing form the operation allows. Operands
// live in vectors of exactly their length, so the sanitizer build sees any
// access beyond them.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/digits.h"

namespace {

namespace digits = arith::digits;
using digits::u64;
using Digits = std::vector<u64>;

static_assert(sizeof(mp_limb_t) == sizeof(u64) && GMP_NUMB_BITS == 64,
              "GMP's limbs are the digits compared against");

constexpr int kMaxLength = 13;

mp_limb_t* limbs(Digits& x) { return reinterpret_cast<mp_limb_t*>(x.data()); }
const mp_limb_t* limbs(const Digits& x) { return reinterpret_cast<const mp_limb_t*>(x.data()); }

enum class Shape { uniform, ones, zeros, unit, sparse };
constexpr Shape kShapes[] = {Shape::uniform, Shape::ones, Shape::zeros, Shape::unit, Shape::sparse};

std::mt19937_64& rng() {
  static std::mt19937_64 r(20261231);
  return r;
}

// n digits: random; all ones (every carry runs through); zero; one at the
// bottom (every borrow runs through); random digits between zeros.
Digits shaped(int n, Shape s) {
  Digits x(static_cast<std::size_t>(n));
  for (u64& d : x) {
    switch (s) {
      case Shape::uniform: d = rng()(); break;
      case Shape::ones: d = ~u64{0}; break;
      case Shape::zeros: d = 0; break;
      case Shape::unit: d = 0; break;
      case Shape::sparse: d = rng()() % 3 == 0 ? rng()() : 0; break;
    }
  }
  if (s == Shape::unit) x[0] = 1;
  return x;
}

// Digits that multiply: 0, 1, the largest, and random ones.
std::vector<u64> multipliers() { return {0, 1, ~u64{0}, rng()(), rng()() >> 32}; }

std::string context(const char* op, int n, int form) {
  return std::string(op) + " at " + std::to_string(n) + " digits, form " + std::to_string(form);
}

// --- r = x op y, equal lengths ------------------------------------------------

struct EqualLength {
  const char* name;
  u64 (*ours)(u64*, const u64*, const u64*, int);
  mp_limb_t (*gmp)(mp_limb_t*, const mp_limb_t*, const mp_limb_t*, mp_size_t);
};

TEST(Digits, EqualLengthSumsAndDifferencesInEveryAliasForm) {
  const EqualLength ops[] = {{"add_n", digits::add_n, mpn_add_n}, {"sub_n", digits::sub_n, mpn_sub_n}};
  for (const EqualLength& op : ops) {
    for (int n = 1; n <= kMaxLength; ++n) {
      for (Shape sx : kShapes) {
        for (Shape sy : kShapes) {
          const Digits x = shaped(n, sx), y = shaped(n, sy);
          Digits want(x.size());
          const u64 want_carry = op.gmp(limbs(want), limbs(x), limbs(y), n);
          Digits twice(x.size());
          const u64 twice_carry = op.gmp(limbs(twice), limbs(x), limbs(x), n);
          // 0: separate, 1: over x, 2: over y, 3: x as both operands,
          // 4: all one array.
          for (int form = 0; form < 5; ++form) {
            Digits a = x, b = form >= 3 ? x : y, r(x.size());
            u64 carry = 0;
            switch (form) {
              case 0: carry = op.ours(r.data(), a.data(), b.data(), n); break;
              case 1: carry = op.ours(a.data(), a.data(), b.data(), n), r = a; break;
              case 2: carry = op.ours(b.data(), a.data(), b.data(), n), r = b; break;
              case 3: carry = op.ours(r.data(), a.data(), a.data(), n); break;
              case 4: carry = op.ours(a.data(), a.data(), a.data(), n), r = a; break;
            }
            const bool same_operands = form >= 3;
            EXPECT_EQ(r, same_operands ? twice : want) << context(op.name, n, form);
            EXPECT_EQ(carry, same_operands ? twice_carry : want_carry) << context(op.name, n, form);
          }
        }
      }
      if (HasFailure()) return;
    }
  }
}

// --- r = x op y, nx >= ny --------------------------------------------------------

struct MixedLength {
  const char* name;
  u64 (*ours)(u64*, const u64*, int, const u64*, int);
  mp_limb_t (*gmp)(mp_limb_t*, const mp_limb_t*, mp_size_t, const mp_limb_t*, mp_size_t);
};

TEST(Digits, MixedLengthSumsAndDifferencesOverEitherOperand) {
  const MixedLength ops[] = {{"add", digits::add, mpn_add}, {"sub", digits::sub, mpn_sub}};
  for (const MixedLength& op : ops) {
    for (int nx = 1; nx <= kMaxLength; ++nx) {
      for (int ny = 1; ny <= nx; ++ny) {
        for (Shape sx : kShapes) {
          for (Shape sy : kShapes) {
            const Digits x = shaped(nx, sx), y = shaped(ny, sy);
            Digits want(x.size());
            const u64 want_carry = op.gmp(limbs(want), limbs(x), nx, limbs(y), ny);
            // 0: separate, 1: over x, 2: over y (given the room of x).
            for (int form = 0; form < 3; ++form) {
              Digits a = x, b = y, r(x.size());
              u64 carry = 0;
              if (form == 0) carry = op.ours(r.data(), a.data(), nx, b.data(), ny);
              if (form == 1) carry = op.ours(a.data(), a.data(), nx, b.data(), ny), r = a;
              if (form == 2) {
                b = Digits(x.size());
                std::copy(y.begin(), y.end(), b.begin());
                carry = op.ours(b.data(), a.data(), nx, b.data(), ny), r = b;
              }
              EXPECT_EQ(r, want) << context(op.name, nx, form) << " and " << ny;
              EXPECT_EQ(carry, want_carry) << context(op.name, nx, form) << " and " << ny;
            }
          }
        }
        if (HasFailure()) return;
      }
    }
  }
}

// --- one digit ---------------------------------------------------------------

struct ByDigit {
  const char* name;
  u64 (*ours)(u64*, const u64*, int, u64);
  mp_limb_t (*gmp)(mp_limb_t*, const mp_limb_t*, mp_size_t, mp_limb_t);
  bool accumulates;  // r is read as well as written, and must not be x
};

TEST(Digits, OneDigitOperationsInEveryAliasForm) {
  const ByDigit ops[] = {
      {"add_1", digits::add_1, mpn_add_1, false},
      {"sub_1", digits::sub_1, mpn_sub_1, false},
      {"mul_1", digits::mul_1, mpn_mul_1, false},
      {"addmul_1", digits::addmul_1, mpn_addmul_1, true},
      {"submul_1", digits::submul_1, mpn_submul_1, true},
  };
  for (const ByDigit& op : ops) {
    for (int n = 1; n <= kMaxLength; ++n) {
      for (Shape sx : kShapes) {
        for (Shape sr : kShapes) {
          for (u64 m : multipliers()) {
            const Digits x = shaped(n, sx), r0 = shaped(n, sr);
            Digits want = op.accumulates ? r0 : Digits(x.size());
            const u64 want_high = op.gmp(limbs(want), limbs(x), n, m);
            Digits r = r0, a = x;
            u64 high = op.ours(r.data(), a.data(), n, m);
            EXPECT_EQ(r, want) << context(op.name, n, 0) << " by " << m;
            EXPECT_EQ(high, want_high) << context(op.name, n, 0) << " by " << m;
            EXPECT_EQ(a, x) << context(op.name, n, 0) << " changed its operand";
            if (!op.accumulates) {
              high = op.ours(a.data(), a.data(), n, m);
              EXPECT_EQ(a, want) << context(op.name, n, 1) << " by " << m;
              EXPECT_EQ(high, want_high) << context(op.name, n, 1) << " by " << m;
            }
          }
        }
      }
      if (HasFailure()) return;
    }
  }
}

// --- the product -------------------------------------------------------------

TEST(Digits, ProductOfEveryPairOfLengthsAndSquares) {
  for (int nx = 1; nx <= kMaxLength; ++nx) {
    for (int ny = 1; ny <= kMaxLength; ++ny) {
      for (Shape s : {Shape::uniform, Shape::ones, Shape::sparse}) {
        const Digits x = shaped(nx, s), y = shaped(ny, Shape::uniform);
        Digits want(static_cast<std::size_t>(nx + ny)), r(want.size());
        if (nx >= ny) {
          mpn_mul(limbs(want), limbs(x), nx, limbs(y), ny);
        } else {
          mpn_mul(limbs(want), limbs(y), ny, limbs(x), nx);
        }
        digits::mul(r.data(), x.data(), nx, y.data(), ny);
        EXPECT_EQ(r, want) << "mul at " << nx << " by " << ny << " digits";
        if (nx == ny) {
          mpn_sqr(limbs(want), limbs(x), nx);
          digits::mul(r.data(), x.data(), nx, x.data(), nx);
          EXPECT_EQ(r, want) << "mul of one operand at " << nx << " digits";
        }
      }
    }
    if (HasFailure()) return;
  }
}

// --- division by one normalised digit -----------------------------------------

TEST(Digits, DivisionByANormalisedDigitInPlaceAndNot) {
  for (int n = 1; n <= kMaxLength; ++n) {
    for (Shape s : kShapes) {
      for (u64 d : {u64{1} << 63, ~u64{0}, rng()() | u64{1} << 63}) {
        const digits::Divisor dv(d);
        for (u64 hi : {u64{0}, d - 1, rng()() % d}) {
          Digits x = shaped(n, s);
          // GMP divides hi and x together; hi < d, so its quotient's top
          // digit is zero.
          Digits whole = x;
          whole.push_back(hi);
          Digits want(whole.size());
          const u64 want_rem = mpn_divrem_1(limbs(want), 0, limbs(whole), n + 1, d);
          ASSERT_EQ(want[static_cast<std::size_t>(n)], 0u);
          want.pop_back();
          Digits q(x.size());
          EXPECT_EQ(digits::divrem_1(q.data(), x.data(), n, hi, dv), want_rem) << n << " digits by " << d;
          EXPECT_EQ(q, want) << n << " digits by " << d;
          EXPECT_EQ(digits::divrem_1(x.data(), x.data(), n, hi, dv), want_rem) << n << " digits in place";
          EXPECT_EQ(x, want) << n << " digits by " << d << " in place";
        }
      }
    }
    if (HasFailure()) return;
  }
}

// --- one step of long division ------------------------------------------------

TEST(Digits, LongDivisionStepGivesTheQuotientDigitAndRemainder) {
  // Windows q d + r of n + 1 digits for a normalised d of n digits, with the
  // quotient digits and remainders where the estimate is furthest off: the
  // largest digits, a remainder of d - 1, and a divisor of top digit 2^63
  // over all ones, whose top digit alone says least about it.
  for (int n = 1; n <= kMaxLength; ++n) {
    for (int shape = 0; shape < 5; ++shape) {
      Digits d = shaped(n, shape < 4 ? kShapes[shape] : Shape::ones);
      if (shape == 4) d.back() = 0;
      d.back() |= u64{1} << 63;
      const digits::Divisor top(d[static_cast<std::size_t>(n - 1)]);
      const u64 second = n >= 2 ? d[static_cast<std::size_t>(n - 2)] : 0;
      for (u64 q : {u64{0}, u64{1}, ~u64{0}, ~u64{0} - 1, rng()()}) {
        for (int kind = 0; kind < 3; ++kind) {
          // Remainders 0, d - 1, and one below d at random.
          Digits r(d.size(), 0);
          if (kind == 1) mpn_sub_1(limbs(r), limbs(d), n, 1);
          if (kind == 2) {
            r = shaped(n, Shape::uniform);
            r.back() %= d.back();
          }
          Digits w(static_cast<std::size_t>(n + 1));
          w[static_cast<std::size_t>(n)] = mpn_mul_1(limbs(w), limbs(d), n, q);
          w[static_cast<std::size_t>(n)] += mpn_add_n(limbs(w), limbs(w), limbs(r), n);
          const u64 u0 = n >= 2 ? w[static_cast<std::size_t>(n - 2)] : 0;
          const u64 qhat = digits::estimate_digit(w[static_cast<std::size_t>(n)],
                                                  w[static_cast<std::size_t>(n - 1)], u0, top, second);
          EXPECT_TRUE(qhat == q || (n >= 2 && qhat == q + 1)) << n << " digits, quotient " << q;
          EXPECT_EQ(digits::subtract_multiple(w.data(), d.data(), n, qhat), q) << n << " digits";
          r.push_back(0);
          EXPECT_EQ(w, r) << n << " digits, quotient " << q;
        }
      }
    }
    if (HasFailure()) return;
  }
}

// --- compare and normalised length --------------------------------------------

TEST(Digits, CompareAndNormalisedLength) {
  for (int n = 1; n <= kMaxLength; ++n) {
    for (Shape s : kShapes) {
      const Digits x = shaped(n, s);
      EXPECT_EQ(digits::cmp(x.data(), x.data(), n), 0) << n;
      // A difference in each digit, the others equal: that digit decides.
      for (int k = 0; k < n; ++k) {
        Digits y = x;
        y[static_cast<std::size_t>(k)] ^= u64{1} << (k % 64);
        const int want = mpn_cmp(limbs(x), limbs(y), n);
        EXPECT_EQ(digits::cmp(x.data(), y.data(), n), (want > 0) - (want < 0)) << n << " digit " << k;
      }
      // x with zero digits put on top: normalised back to x's own length.
      mpz_t value;
      mpz_roinit_n(value, limbs(x), n);
      const int used = std::max(1, static_cast<int>(mpz_size(value)));
      for (int extra = 0; extra + n <= kMaxLength; ++extra) {
        Digits padded(static_cast<std::size_t>(n + extra), 0);
        std::copy(x.begin(), x.end(), padded.begin());
        EXPECT_EQ(digits::normalized(padded.data(), n + extra), used) << n << " + " << extra;
      }
    }
  }
}

}  // namespace
