// Conversion between text and numbers in bases 2 to 36.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/room.h"

namespace arith {

thread_local char res[256];

namespace {

constexpr int kResLast = 255;  // index of the terminating NUL in a text buffer

// Value of one character, or -1 if it is no digit at all.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// The most digits of each base whose value always fits a machine word.
constexpr std::array<int, 37> kDigitsPerWord = [] {
  std::array<int, 37> count{};
  for (unsigned base = 2; base <= 36; ++base)
    for (std::uint64_t power = 1; power <= ~std::uint64_t{0} / base; power *= base) ++count[base];
  return count;
}();
static_assert(kDigitsPerWord[10] == 19);

// Reads the digits [first, last) in the given base into x, most significant
// first, as many at a time as a machine word holds (19 in base 10): the
// number so far times the group's power of the base, plus the group. The
// value is kept modulo 2^784, in the digits of a `big` with the top one cut
// to its one limb: a text of more digits than a `big` can take is thereby
// read modulo 2^784, so nothing is ever written past the locals, and a long
// run of leading zeros still gives the exact value.
void digits_to_number(const char* first, const char* last, int base, word* x) {
  using detail::u64;
  constexpr int kWords = detail::kBigDigits;
  constexpr u64 kTopMask = (u64{1} << (16 * (kBigLimbs - 4 * (kWords - 1)))) - 1;
  const u64 b = static_cast<u64>(base);
  const int per_group = kDigitsPerWord[base];

  u64 v[kWords];
  v[0] = 0;
  int nv = 1;
  // The short group first, so that every later one is whole.
  long group = (last - first) % per_group;
  if (group == 0) group = per_group;
  for (const char* c = first; c != last; group = per_group) {
    u64 value = 0;
    u64 power = 1;
    for (long k = 0; k < group; ++k, ++c) {
      int d = digit_value(*c);
      if (d < 0 || d >= base) {
        std::fputs("   *** Illegal digit set to 0\n", stdout);
        d = 0;
      }
      value = value * b + static_cast<u64>(d);
      power *= b;
    }
    const u64 high = digits::mul_1(v, v, nv, power);
    if (high != 0 && nv < kWords) v[nv++] = high;
    const u64 carry = digits::add_1(v, v, nv, value);
    if (carry != 0 && nv < kWords) v[nv++] = carry;
    if (nv == kWords) v[kWords - 1] &= kTopMask;
    nv = digits::normalized(v, nv);
  }
  // x is written once, at the end, so a text inside x does no harm.
  detail::scatter(v, detail::limbs_in(v, nv), x);
}

// The decimal text of the magnitude w (at most 49 limbs, so at most 237
// digits: it always fits) into text. Nineteen digits come from every pass of
// one division of the whole number by 10^19, instead of one digit from a
// division by 10.
char* decimal_text(const word* w, bool nega, char* text) {
  using detail::u64;
  constexpr u64 kTen19 = 10000000000000000000ull;  // top bit set: normalised
  static const digits::Divisor ten19(kTen19);
  u64 v[detail::kBigDigits];
  int nv = digits::normalized(v, detail::gather(w, limb_count(w), v));

  text[kResLast] = '\0';
  int at = kResLast;
  for (;;) {
    u64 rem = digits::divrem_1(v, v, nv, 0, ten19);
    nv = digits::normalized(v, nv);
    if (nv == 1 && v[0] == 0) {
      // The most significant group: no leading zeros, but at least one digit.
      do {
        text[--at] = static_cast<char>('0' + rem % 10);
        rem /= 10;
      } while (rem != 0);
      break;
    }
    for (int d = 0; d < 19; ++d) {
      text[--at] = static_cast<char>('0' + rem % 10);
      rem /= 10;
    }
  }
  if (nega) text[--at] = '-';
  return &text[at];
}

}  // namespace

void string_to_number(const char* ins, int base, word* x) {
  ARITH_EXPECT(base >= 2 && base <= 36);
  const bool nega = ins[0] == '-';
  const char* inr = nega ? ins + 1 : ins;
  digits_to_number(inr, inr + std::strlen(inr), base, x);
  if (nega) negate(x);
}

char* number_to_string(const word* n, int base) { return number_to_string(n, base, res); }

char* number_to_string(const word* n, int base, text_buffer& text) {
  ARITH_EXPECT(contract::number(n, kWideLimbs) && base >= 2 && base <= 36);
  wide w;
  smov(n, w);
  const bool nega = negative(w) != 0;
  absoly(w);
  if (base == 10 && limb_count(w) <= kBigLimbs) return decimal_text(w, nega, text);

  text[kResLast] = '\0';
  int at = kResLast;
  do {
    if (at == 0) {
      // Not even the digits fit (possible in bases 2 to 8 only): an empty
      // text, rather than one silently missing its leading digits.
      return &text[kResLast];
    }
    const uint d = UDIV1(w, static_cast<uint>(base));
    text[--at] = static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
  } while (!(w[0] == 2 && w[1] == 0));

  if (nega) {
    if (at == 0) return &text[kResLast];
    text[--at] = '-';
  }
  return &text[at];
}

void scan_number(const char* st, word* value, int* pointer, int* eos) {
  const int length_st = static_cast<int>(std::strlen(st));
  int b = *pointer;
  while (b < length_st && !(st[b] >= '0' && st[b] <= '9')) ++b;
  int s = b;
  *eos = b >= length_st ? 1 : 0;
  if (*eos) {
    UMOV(zero, value);
  } else {
    while (s < length_st && st[s] >= '0' && st[s] <= '9') ++s;
    // Converted in place rather than through a copy of fixed size, so a run
    // of any length is read whole.
    digits_to_number(st + b, st + s, 10, value);
  }
  *pointer = s;
}

void int_to_number(word i, word* n) {
  n[0] = 2;
  if (i < 0) {
    n[1] = static_cast<word>(static_cast<uint>(-static_cast<int>(i)));
    negate(n);
  } else {
    n[1] = i;
  }
}

}  // namespace arith
