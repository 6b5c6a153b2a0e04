// Conversion between text and numbers in bases 2 to 36.
#include <cstdio>
#include <cstring>

#include "arith.h"

namespace arith {

char res[256];

namespace {

constexpr int kResLast = 255;  // index of the terminating NUL in res

int limbs(const word* x) { return DIV2(static_cast<uint>(x[0]) & 0x7FFF); }

// Keeps the value modulo 2^784: drops limbs above the 49th and restores normal
// form. A text of more digits than a `big` can take is thereby read modulo
// 2^784, so nothing is ever written past the locals, and a long run of leading
// zeros still gives the exact value.
void keep_low_limbs(word* w) {
  int n = limbs(w);
  if (n <= kBigLimbs) return;
  n = kBigLimbs;
  while (n > 1 && w[n] == 0) --n;
  w[0] = static_cast<word>(2 * n);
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

}  // namespace

void string_to_number(const char* ins, int base, word* x) {
  const bool nega = ins[0] == '-';
  const char* inr = nega ? ins + 1 : ins;
  digits_to_number(inr, inr + std::strlen(inr), base, x);
  if (nega) negate(x);
}

char* number_to_string(const word* n, int base) {
  wide w;
  smov(n, w);
  const bool nega = negative(w) != 0;
  absoly(w);

  res[kResLast] = '\0';
  int at = kResLast;
  do {
    if (at == 0) {
      // Not even the digits fit (possible in bases 2 to 8 only): an empty
      // text, rather than one silently missing its leading digits.
      return &res[kResLast];
    }
    const uint d = UDIV1(w, static_cast<uint>(base));
    res[--at] = static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
  } while (!(w[0] == 2 && w[1] == 0));

  if (nega) {
    if (at == 0) return &res[kResLast];
    res[--at] = '-';
  }
  return &res[at];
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
