// Conversion between text and numbers in bases 2 to 36.
#include <cstdio>
#include <cstring>

#include "arith.h"
#include "kernel/contracts.h"
#include "kernel/digits.h"
#include "kernel/limb64.h"
#include "kernel/limbs.h"
#include "kernel/room.h"

namespace arith {

thread_local char res[256];

namespace {

constexpr int kResLast = 255;  // index of the terminating NUL in a text buffer

int limbs(const word* x) { return DIV2(static_cast<uint>(x[0]) & 0x7FFF); }

// Keeps the value modulo 2^784: drops limbs above the 49th and restores normal
// form. A text of more digits than a `big` can take is thereby read modulo
// 2^784, so nothing is ever written past the locals, and a long run of leading
// zeros still gives the exact value.
void keep_low_limbs(word* w) {
  int n = limbs(w);
  if (n <= kBigLimbs) return;
  w[0] = static_cast<word>(2 * detail::normal_length(w, kBigLimbs));
}

// Value of one character, or -1 if it is no digit at all.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// Reads the digits [first, last) in the given base into x, least significant
// digit first, keeping a running power of the base.
void digits_to_number(const char* first, const char* last, int base, word* x) {
  wide tip;
  wide acc;
  wide pro;
  UMOV(one, tip);
  UMOV(zero, acc);
  for (const char* c = last; c != first;) {
    --c;
    int d = digit_value(*c);
    if (d < 0 || d >= base) {
      std::fputs("   *** Illegal digit set to 0\n", stdout);
      d = 0;
    }
    UMUL1(static_cast<uint>(d), tip, pro);
    keep_low_limbs(pro);
    UADD(acc, pro, acc);
    keep_low_limbs(acc);
    UMUL1(static_cast<uint>(base), tip, pro);
    keep_low_limbs(pro);
    UMOV(pro, tip);
  }
  // x is written once, at the end, so a text inside x does no harm.
  UMOV(acc, x);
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
  int nv = digits::normalized(v, detail::gather(w, limbs(w), v));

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
  if (base == 10 && limbs(w) <= kBigLimbs) return decimal_text(w, nega, text);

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
