// The Montgomery product and square of montgomery.h again, for processors
// with MULX (BMI2) and ADCX/ADOX (ADX): a product that leaves the flags
// alone, and two additions that carry through different flags, so that the
// low and the high halves of a row of products are added in two chains that
// do not wait on each other. The compiler does not keep two carry chains
// apart, so each operation is one block of assembly; the rows are unrolled
// by the assembler (.rept with counters), the word count K being a constant
// there, so there is no loop control between the products either.
//
// Same contract as mont_mul and mont_sqr (operands below n, the result fully
// reduced, out may be an operand), and the same results word for word. For
// K of 3 .. kMaxWords, taken from 8 words on: below that the kernels of
// montgomery_registers.h, whose running sum fits in the registers, are
// faster, and below 3 the portable kernels. Only to be run where
// mulx_adx_supported() says so; the portable kernels stay what every other
// processor runs.
#pragma once

#include "kernel/digits.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ARITH_MULX_KERNELS 1
#else
#define ARITH_MULX_KERNELS 0
#endif

namespace arith::detail {

using digits::u64;

// Whether this processor runs MULX, ADCX and ADOX, as cpuid tells.
bool mulx_adx_supported();

// Whether the Montgomery products take the MULX kernels: set at start-up to
// mulx_adx_supported(); tests clear it to run the portable kernels on the
// same operands. A modular power or a curve reads it once, when it starts.
extern bool use_mulx_kernels;

#if ARITH_MULX_KERNELS

// The pieces of assembly text the kernels are made of. A row adds the
// products of one word (in rdx) with words .Lmx_j on of a source to the
// words of t from an offset on: the low halves, with the word of t, on the
// carry flag (adcx), and the high half of the product before on the
// overflow flag (adox). The high halves take turns in r8 and r9, so that no
// move between them is needed; rcx is held at zero for the carries that end
// a row. .Lmx_i and .Lmx_j are assembler counters.

// One product of a row: high half before in H0, this one's into H1.
#define ARITH_MULX_STEP(SRC, DST, H0, H1) \
  "mulxq " SRC ", %%rax, " H1 "\n\t"      \
  "adcxq " DST ", %%rax\n\t"              \
  "adoxq " H0 ", %%rax\n\t"               \
  "movq %%rax, " DST "\n\t"               \
  ".set .Lmx_j, .Lmx_j+1\n\t"

// A row of LEN products, LEN an assembler expression of at least 1, the
// flags clear and r8 zero on entry; its top word, the last high half with
// both carries, is stored at TOP (where nothing is yet, or whatever is there
// is done with).
#define ARITH_MULX_ROW(LEN, SRC, DST, TOP)                         \
  ".rept (" LEN ")>>1\n\t"                                         \
  ARITH_MULX_STEP(SRC, DST, "%%r8", "%%r9")                        \
  ARITH_MULX_STEP(SRC, DST, "%%r9", "%%r8")                        \
  ".endr\n\t"                                                      \
  ".if (" LEN ")&1\n\t"                                            \
  ARITH_MULX_STEP(SRC, DST, "%%r8", "%%r9")                        \
  "adcxq %%rcx, %%r9\n\t"                                          \
  "adoxq %%rcx, %%r9\n\t"                                          \
  "movq %%r9, " TOP "\n\t"                                         \
  ".else\n\t"                                                      \
  "adcxq %%rcx, %%r8\n\t"                                          \
  "adoxq %%rcx, %%r8\n\t"                                          \
  "movq %%r8, " TOP "\n\t"                                         \
  ".endif\n\t"

// The first row of a product or a square, written to words of t that hold
// nothing yet, so one carry chain does: LEN products of the word in rdx with
// words .Lmx_j on of SRC into DST, the top word at TOP. Clears the flags
// and r8 itself; rcx is zero.
#define ARITH_MULX_WRITTEN_ROW(LEN, SRC, DST, TOP) \
  "xorl %%r8d, %%r8d\n\t"                         \
  ".rept " LEN "\n\t"                             \
  "mulxq " SRC ", %%rax, %%r9\n\t"                \
  "adcxq %%r8, %%rax\n\t"                         \
  "movq %%rax, " DST "\n\t"                       \
  "movq %%r9, %%r8\n\t"                           \
  ".set .Lmx_j, .Lmx_j+1\n\t"                     \
  ".endr\n\t"                                     \
  "adcxq %%rcx, %%r8\n\t"                         \
  "movq %%r8, " TOP "\n\t"

// The reduction that the square and the product share, ending their
// blocks: t (2K words) = x < n 2^(64K) becomes out = x / 2^(64K) mod n. Row
// i adds m n 2^(64i), m = t[i] (-1/n) mod 2^64, which clears word i; the
// row's top word belongs at word i + K, which holds a value already, so it
// is kept in word i, free now, and the K of them are added to the top half
// in one pass at the end (GMP's redc_1 does the same). The low word of each
// row's second product is the next row's t[i + 1] in full, so the next m is
// taken from a register (r10), not from memory. The sum is below 2n, and
// unless n is close to 2^(64K) mostly below n, which the top words tell:
// so it is compared from the top, with branches that are mostly right, and
// only when it is not below n is n taken off.
#define ARITH_MULX_REDC_STEP(H0, H1)                    \
  "mulxq 8*.Lmx_j(%[n]), %%rax, " H1 "\n\t"             \
  "adcxq 8*(.Lmx_i+.Lmx_j)(%[t]), %%rax\n\t"            \
  "adoxq " H0 ", %%rax\n\t"                             \
  "movq %%rax, 8*(.Lmx_i+.Lmx_j)(%[t])\n\t"             \
  ".ifeq .Lmx_j-1\n\t"                                  \
  "movq %%rax, %%r10\n\t"                               \
  ".endif\n\t"                                          \
  ".set .Lmx_j, .Lmx_j+1\n\t"

#define ARITH_MULX_REDC                                  \
  "movq $-1, %%r11\n\t"                                  \
  ".set .Lmx_i, 0\n\t"                                   \
  ".rept %c[k]\n\t"                                      \
  ".ifeq .Lmx_i\n\t"                                     \
  "movq (%[t]), %%rdx\n\t"                               \
  ".else\n\t"                                            \
  "movq %%r10, %%rdx\n\t"                                \
  ".endif\n\t"                                           \
  /* word i + m n[0] is 0 and carries unless word i */   \
  /* is: the carry is set from the word alone, while */  \
  /* m is being formed, and only m n[0]'s high half */   \
  /* is wanted */                                        \
  "movq %%rdx, %%rax\n\t"                                \
  "imulq %[ninv], %%rdx\n\t"                             \
  "xorl %%r8d, %%r8d\n\t"                                \
  "adcxq %%r11, %%rax\n\t"                               \
  "mulxq (%[n]), %%rax, %%r9\n\t"                        \
  ".set .Lmx_j, 1\n\t"                                   \
  ".rept (%c[k]-1)>>1\n\t"                               \
  ARITH_MULX_REDC_STEP("%%r9", "%%r8")                   \
  ARITH_MULX_REDC_STEP("%%r8", "%%r9")                   \
  ".endr\n\t"                                            \
  ".if (%c[k]-1)&1\n\t"                                  \
  ARITH_MULX_REDC_STEP("%%r9", "%%r8")                   \
  "adcxq %%rcx, %%r8\n\t"                                \
  "adoxq %%rcx, %%r8\n\t"                                \
  "movq %%r8, 8*.Lmx_i(%[t])\n\t"                        \
  ".else\n\t"                                            \
  "adcxq %%rcx, %%r9\n\t"                                \
  "adoxq %%rcx, %%r9\n\t"                                \
  "movq %%r9, 8*.Lmx_i(%[t])\n\t"                        \
  ".endif\n\t"                                           \
  ".set .Lmx_i, .Lmx_i+1\n\t"                            \
  ".endr\n\t"                                            \
  /* out = top half + the rows' top words */             \
  "movq 8*%c[k](%[t]), %%rax\n\t"                        \
  "addq (%[t]), %%rax\n\t"                               \
  "movq %%rax, (%[out])\n\t"                             \
  ".set .Lmx_j, 1\n\t"                                   \
  ".rept %c[k]-1\n\t"                                    \
  "movq 8*(%c[k]+.Lmx_j)(%[t]), %%rax\n\t"               \
  "adcq 8*.Lmx_j(%[t]), %%rax\n\t"                       \
  "movq %%rax, 8*.Lmx_j(%[out])\n\t"                     \
  ".set .Lmx_j, .Lmx_j+1\n\t"                            \
  ".endr\n\t"                                            \
  /* a carry, or out >= n from the top word down: */     \
  /* n taken off */                                      \
  "jc .Lmx_sub%=\n\t"                                    \
  ".set .Lmx_j, %c[k]-1\n\t"                             \
  ".rept %c[k]\n\t"                                      \
  "movq 8*.Lmx_j(%[out]), %%rax\n\t"                     \
  "cmpq 8*.Lmx_j(%[n]), %%rax\n\t"                       \
  "jb .Lmx_done%=\n\t"                                   \
  "ja .Lmx_sub%=\n\t"                                    \
  ".set .Lmx_j, .Lmx_j-1\n\t"                            \
  ".endr\n\t"                                            \
  ".Lmx_sub%=:\n\t"                                      \
  "movq (%[n]), %%rax\n\t"                               \
  "subq %%rax, (%[out])\n\t"                             \
  ".set .Lmx_j, 1\n\t"                                   \
  ".rept %c[k]-1\n\t"                                    \
  "movq 8*.Lmx_j(%[n]), %%rax\n\t"                       \
  "sbbq %%rax, 8*.Lmx_j(%[out])\n\t"                     \
  ".set .Lmx_j, .Lmx_j+1\n\t"                            \
  ".endr\n\t"                                            \
  ".Lmx_done%=:\n\t"

// out = a * b / 2^(64K) mod n: the product row by row, a times one word of
// b added to the rows before; then the reduction.
template <int K>
[[gnu::always_inline]] inline void mont_mul_mulx(const u64* n, u64 ninv, const u64* a, const u64* b, u64* out) {
  static_assert(K >= 3);
  u64 t[2 * K];
  asm volatile(
      "xorl %%ecx, %%ecx\n\t"
      // Row 0 is written, not added.
      "movq (%[b]), %%rdx\n\t"
      ".set .Lmx_j, 0\n\t"
      ARITH_MULX_WRITTEN_ROW("%c[k]", "8*.Lmx_j(%[a])", "8*.Lmx_j(%[t])", "8*%c[k](%[t])")
      ".set .Lmx_i, 1\n\t"
      ".rept %c[k]-1\n\t"
      "movq 8*.Lmx_i(%[b]), %%rdx\n\t"
      "xorl %%r8d, %%r8d\n\t"
      ".set .Lmx_j, 0\n\t"
      ARITH_MULX_ROW("%c[k]", "8*.Lmx_j(%[a])", "8*(.Lmx_i+.Lmx_j)(%[t])", "8*(.Lmx_i+%c[k])(%[t])")
      ".set .Lmx_i, .Lmx_i+1\n\t"
      ".endr\n\t"
      ARITH_MULX_REDC
      :
      : [a] "r"(a), [b] "r"(b), [n] "r"(n), [t] "r"(t), [out] "r"(out), [ninv] "r"(ninv), [k] "i"(K)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "cc", "memory");
}

// out = a^2 / 2^(64K) mod n: the products of two different words once, in
// rows a[i] times a[i + 1 ..] (each row's top word lands where no earlier
// row reached, so it is written, not added); then in one pass the sum
// doubled on the carry flag and the squares of the words added on the
// overflow flag; then the reduction.
template <int K>
[[gnu::always_inline]] inline void mont_sqr_mulx(const u64* n, u64 ninv, const u64* a, u64* out) {
  static_assert(K >= 3);
  u64 t[2 * K];
  asm volatile(
      "xorl %%ecx, %%ecx\n\t"
      "movq %%rcx, (%[t])\n\t"
      "movq %%rcx, 8*(2*%c[k]-1)(%[t])\n\t"
      // Row 0, a[0] a[1 ..], written.
      "movq (%[a]), %%rdx\n\t"
      ".set .Lmx_j, 1\n\t"
      ARITH_MULX_WRITTEN_ROW("%c[k]-1", "8*.Lmx_j(%[a])", "8*.Lmx_j(%[t])", "8*%c[k](%[t])")
      // Rows 1 .. K - 2, added.
      ".set .Lmx_i, 1\n\t"
      ".rept %c[k]-2\n\t"
      "movq 8*.Lmx_i(%[a]), %%rdx\n\t"
      "xorl %%r8d, %%r8d\n\t"
      ".set .Lmx_j, .Lmx_i+1\n\t"
      ARITH_MULX_ROW("%c[k]-1-.Lmx_i", "8*.Lmx_j(%[a])", "8*(.Lmx_i+.Lmx_j)(%[t])", "8*(.Lmx_i+%c[k])(%[t])")
      ".set .Lmx_i, .Lmx_i+1\n\t"
      ".endr\n\t"
      // Twice the sum, and the squares.
      "xorl %%r8d, %%r8d\n\t"
      ".set .Lmx_i, 0\n\t"
      ".rept %c[k]\n\t"
      "movq 8*.Lmx_i(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %%rax, %%r9\n\t"
      "movq 16*.Lmx_i(%[t]), %%r8\n\t"
      "adcxq %%r8, %%r8\n\t"
      "adoxq %%rax, %%r8\n\t"
      "movq %%r8, 16*.Lmx_i(%[t])\n\t"
      "movq 16*.Lmx_i+8(%[t]), %%r8\n\t"
      "adcxq %%r8, %%r8\n\t"
      "adoxq %%r9, %%r8\n\t"
      "movq %%r8, 16*.Lmx_i+8(%[t])\n\t"
      ".set .Lmx_i, .Lmx_i+1\n\t"
      ".endr\n\t"
      ARITH_MULX_REDC
      :
      : [a] "r"(a), [n] "r"(n), [t] "r"(t), [out] "r"(out), [ninv] "r"(ninv), [k] "i"(K)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "cc", "memory");
}

#undef ARITH_MULX_REDC
#undef ARITH_MULX_REDC_STEP
#undef ARITH_MULX_ROW
#undef ARITH_MULX_WRITTEN_ROW
#undef ARITH_MULX_STEP

#endif  // ARITH_MULX_KERNELS

}  // namespace arith::detail
