// Fuzz target: long division and modular powers against a second
// computation of the same result.
//
// Input: byte 0 chooses the operation and which outputs share storage with
// inputs; byte 1 (and 2, 3) give operand lengths in bytes; the bytes after
// them are the operands, least significant byte first.
//   udiv(u, d, q, r):     q * d + r = u and r < d, both in normal form.
//   upowmod(a, e, n, y):  y < n (or 1 for e = 0); y = a^e mod n by repeated
//                         multiplication for e below 64, and for any e
//                         y = (a^(e-1) mod n) * a mod n.
// Every operand lives in a heap block of exactly the room the operation may
// use, so the sanitizer catches a read or write past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arith.h"
#include "fuzz_support.h"

namespace {

using arith::uint;
using arith::word;
using fuzzsupport::require;

using Limbs = std::vector<uint>;  // least significant first, no zero top limbs

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  Limbs number(std::size_t bytes, std::size_t max_limbs) {
    bytes = std::min(bytes, 2 * max_limbs);
    Limbs limbs((bytes + 1) / 2, 0);
    for (std::size_t i = 0; i < bytes; ++i) limbs[i / 2] = static_cast<uint>(limbs[i / 2] | byte() << (8 * (i % 2)));
    trim(limbs);
    return limbs;
  }
  static void trim(Limbs& x) {
    while (!x.empty() && x.back() == 0) x.pop_back();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A number in a heap block of `room` limbs (at least its own).
std::vector<word> block(const Limbs& x, std::size_t room) {
  std::vector<word> b(1 + std::max({room, x.size(), std::size_t{1}}), static_cast<word>(0x5A5A));
  b[0] = static_cast<word>(2 * std::max<std::size_t>(x.size(), 1));
  b[1] = 0;
  for (std::size_t i = 0; i < x.size(); ++i) b[1 + i] = static_cast<word>(x[i]);
  return b;
}

Limbs value_of(const word* x, const std::string& what) {
  uint w0 = static_cast<uint>(x[0]);
  require((w0 & arith::kSignBit) == 0 && (w0 & 1) == 0 && w0 >= 2, what + ": bad word 0");
  std::size_t n = w0 / 2;
  Limbs v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint>(x[1 + i]);
  require(n == 1 || v.back() != 0, what + ": not in normal form");
  Reader::trim(v);
  return v;
}

Limbs multiply(const Limbs& a, const Limbs& b) {
  Limbs z(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint32_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      std::uint32_t t = static_cast<std::uint32_t>(a[i]) * static_cast<std::uint32_t>(b[j]) + z[i + j] + carry;
      z[i + j] = static_cast<uint>(t & 0xFFFF);
      carry = t >> 16;
    }
    for (std::size_t k = i + b.size(); carry != 0; ++k) {
      std::uint32_t t = static_cast<std::uint32_t>(z[k]) + carry;
      z[k] = static_cast<uint>(t & 0xFFFF);
      carry = t >> 16;
    }
  }
  Reader::trim(z);
  return z;
}

Limbs add(const Limbs& a, const Limbs& b) {
  Limbs z(std::max(a.size(), b.size()) + 1, 0);
  std::uint32_t carry = 0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    std::uint32_t t = carry + (i < a.size() ? a[i] : 0u) + (i < b.size() ? b[i] : 0u);
    z[i] = static_cast<uint>(t & 0xFFFF);
    carry = t >> 16;
  }
  Reader::trim(z);
  return z;
}

bool less(const Limbs& a, const Limbs& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

// udiv with q and r in blocks of the room its contract names, or in the
// operands' own blocks as `alias` asks.
void check_udiv(Reader& in, unsigned alias) {
  std::size_t u_bytes = in.byte() % 197;
  std::size_t d_bytes = in.byte() % 197;
  Limbs u = in.number(u_bytes, 98);
  Limbs d = in.number(d_bytes, 98);
  if (d.empty()) d.push_back(1);
  const std::size_t lu = std::max<std::size_t>(u.size(), 1);
  const std::size_t ld = d.size();
  const std::size_t q_room = lu + 2 > ld + 1 ? lu + 2 - ld : 1;
  const std::size_t r_room = ld;

  // 0 distinct, 1 q=u, 2 r=u, 3 q=d, 4 r=d, 5 q=u and r=d, 6 q=d and r=u.
  alias %= 7;
  const bool q_in_u = alias == 1 || alias == 5, r_in_u = alias == 2 || alias == 6;
  const bool q_in_d = alias == 3 || alias == 6, r_in_d = alias == 4 || alias == 5;
  std::vector<word> ub = block(u, std::max({lu, q_in_u ? q_room : 0, r_in_u ? r_room : 0}));
  std::vector<word> db = block(d, std::max({ld, q_in_d ? q_room : 0, r_in_d ? r_room : 0}));
  std::vector<word> qb = block({}, q_room);
  std::vector<word> rb = block({}, r_room);
  word* q = q_in_u ? ub.data() : q_in_d ? db.data() : qb.data();
  word* r = r_in_u ? ub.data() : r_in_d ? db.data() : rb.data();

  arith::udiv(ub.data(), db.data(), q, r);
  Limbs qv = value_of(q, "quotient");
  Limbs rv = value_of(r, "remainder");
  require(less(rv, d), "remainder not below the divisor");
  require(add(multiply(qv, d), rv) == u, "q * d + r is not u");
}

// a * b mod n through udiv, which check_udiv answers for.
Limbs mulmod(const Limbs& a, const Limbs& b, const Limbs& n) {
  Limbs product = multiply(a, b);
  std::vector<word> pb = block(product, 98);
  std::vector<word> nb = block(n, n.size());
  std::vector<word> qb = block({}, 100);
  std::vector<word> rb = block({}, n.size());
  arith::udiv(pb.data(), nb.data(), qb.data(), rb.data());
  return value_of(rb.data(), "reduction");
}

Limbs power_mod(const Limbs& a, const Limbs& e, const Limbs& n, unsigned alias, const std::string& what) {
  std::vector<word> ab = block(a, arith::kBigLimbs);
  std::vector<word> eb = block(e, arith::kBigLimbs);
  std::vector<word> nb = block(n, arith::kBigLimbs);
  std::vector<word> yb = block({}, arith::kBigLimbs);
  // 0 distinct, 1 y=a, 2 y=e, 3 y=n.
  word* y = alias % 4 == 1 ? ab.data() : alias % 4 == 2 ? eb.data() : alias % 4 == 3 ? nb.data() : yb.data();
  arith::upowmod(ab.data(), eb.data(), nb.data(), y);
  return value_of(y, what);
}

void check_upowmod(Reader& in, unsigned alias) {
  Limbs a = in.number(in.byte() % 99, arith::kBigLimbs);
  Limbs e = in.number(in.byte() % 99, arith::kBigLimbs);
  Limbs n = in.number(in.byte() % 99, arith::kBigLimbs);
  if (n.empty()) n.push_back(1);

  Limbs y = power_mod(a, e, n, alias, "power");
  if (e.empty()) {
    require(y == Limbs{1}, "exponent 0 does not give 1");
    return;
  }
  require(less(y, n), "power not below the modulus");

  if (e.size() == 1 && e[0] < 64) {
    Limbs z{1};
    for (uint i = 0; i < e[0]; ++i) z = mulmod(z, a, n);
    require(y == z, "power differs from repeated multiplication");
  }
  Limbs e_less = e;
  for (uint& limb : e_less) {
    if (limb-- != 0) break;
  }
  Reader::trim(e_less);
  Limbs before = power_mod(a, e_less, n, alias / 4, "power below");
  require(mulmod(before, a, n) == y, "a^e differs from a^(e-1) * a");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const unsigned choice = in.byte();
  if (choice % 2 == 0) {
    check_udiv(in, choice / 2);
  } else {
    check_upowmod(in, choice / 2);
  }
  return 0;
}
