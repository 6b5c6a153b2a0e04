#include "support/numbers.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

uint limb_at(const word* x, int i) { return static_cast<uint>(x[i]); }

}  // namespace

mpz_class to_mpz(const word* x) {
  mpz_class v = 0;
  for (int i = arith::limb_count(x); i >= 1; --i) {
    v <<= 16;
    v += limb_at(x, i);
  }
  if (static_cast<uint>(x[0]) & arith::kSignBit) v = -v;
  return v;
}

int limbs_of(const mpz_class& v) {
  if (v == 0) return 1;
  return static_cast<int>((mpz_sizeinbase(v.get_mpz_t(), 2) + 15) / 16);
}

void from_mpz(const mpz_class& v, word* x) {
  mpz_class m = abs(v);
  const int n = limbs_of(m);
  for (int i = 1; i <= n; ++i) {
    mpz_class low = m & 0xFFFF;
    x[i] = static_cast<word>(static_cast<uint>(low.get_ui()));
    m >>= 16;
  }
  uint w0 = static_cast<uint>(2 * n);
  if (v < 0) w0 |= arith::kSignBit;
  x[0] = static_cast<word>(w0);
}

std::string words(const word* x) {
  std::ostringstream out;
  out << "{" << (static_cast<uint>(x[0]) & 0x7FFF);
  if (static_cast<uint>(x[0]) & arith::kSignBit) out << " (negative)";
  char buf[16];
  for (int i = 1; i <= arith::limb_count(x); ++i) {
    std::snprintf(buf, sizeof buf, ", 0x%04X", limb_at(x, i));
    out << buf;
  }
  out << "}";
  return out.str();
}

std::vector<word> make(std::initializer_list<unsigned> ws) {
  std::vector<word> v;
  for (unsigned w : ws) v.push_back(static_cast<word>(static_cast<uint>(w)));
  return v;
}

bool normal(const word* x) {
  const int n = arith::limb_count(x);
  if (n < 1 || (static_cast<uint>(x[0]) & 1)) return false;
  if (n == 1 && limb_at(x, 1) == 0) return (static_cast<uint>(x[0]) & arith::kSignBit) == 0;
  return limb_at(x, n) != 0;
}

Exact::Exact(int count, word fill) : data_(new word[count]), count_(count) {
  for (int i = 0; i < count; ++i) data_[i] = fill;
}

Exact Exact::of(const mpz_class& v, int extra) {
  Exact e(limbs_of(v) + 1 + extra);
  from_mpz(v, e.get());
  return e;
}

std::uint64_t test_seed() {
  static const std::uint64_t seed = [] {
    if (const char* s = std::getenv("SEQAUDIT_TEST_SEED")) {
      std::uint64_t v = std::strtoull(s, nullptr, 0);
      std::printf("SEQAUDIT_TEST_SEED=%llu\n", static_cast<unsigned long long>(v));
      return v;
    }
    return std::uint64_t{0x5EC0A0D17ULL};
  }();
  return seed;
}

Random::Random() : rng_(test_seed()) {}

mpz_class Random::number(int limbs, Shape shape) {
  if (limbs < 1) throw std::invalid_argument("limbs < 1");
  std::vector<uint> l(limbs);
  switch (shape) {
    case Shape::uniform:
    case Shape::top8000:
    case Shape::topFFFF:
      for (auto& x : l) x = limb();
      break;
    case Shape::runs: {
      uint current = below(2) ? 0xFFFF : 0;
      for (auto& x : l) {
        if (below(4) == 0) current = below(2) ? 0xFFFF : 0;
        x = below(8) == 0 ? limb() : current;
      }
      break;
    }
    case Shape::ones:
      for (auto& x : l) x = 0xFFFF;
      break;
    case Shape::sparse:
      for (auto& x : l) x = below(4) == 0 ? limb() : 0;
      break;
  }
  if (shape == Shape::top8000) l.back() = 0x8000;
  if (shape == Shape::topFFFF) l.back() = 0xFFFF;
  while (l.back() == 0) l.back() = limb();
  mpz_class v = 0;
  for (int i = limbs - 1; i >= 0; --i) {
    v <<= 16;
    v += l[i];
  }
  return v;
}

mpz_class Random::any(int max_limbs) {
  const int n = 1 + static_cast<int>(below(max_limbs));
  return number(n, kAllShapes[below(std::size(kAllShapes))]);
}

}  // namespace testsupport
