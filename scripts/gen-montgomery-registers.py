#!/usr/bin/env python3
"""Writes src/library/montgomery_registers.h: the Montgomery product and
square of 3 to 7 words for processors with MULX and ADX, with the whole
running sum in registers.

    python3 scripts/gen-montgomery-registers.py > src/library/montgomery_registers.h

Each kernel is one block of assembly, unrolled in full for its word count:
register names cannot be counted through by the assembler, so the text is
written out here rather than by .rept as in montgomery_mulx.h.
"""

import sys

MAX_WORDS = 7
# The running sum t_0 .. t_(K+1); rax and rbx take the halves of a product,
# rdx is MULX's operand, and rcx is held at zero for the carries that end a
# row, up to 5 words. The operands are three pointers in registers: a, n,
# and p, to -1/n, out, b, a zero word, a and n, so that no operand is reached
# through an address the compiler would have to form in a register of its
# choice (in the sanitizer builds it chose a clobbered one). From 6 words
# on the zero is read through p; at 7 the sum takes rcx as well, and a and n
# take turns in rsi, so that p is the one operand: 14 registers, which a
# build that keeps a frame pointer still has.
SUM_REGISTERS = ["r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "rcx"]


def low32(r):
    return "e" + r[1:] if r in ("rax", "rbx", "rcx", "rdx") else r + "d"


def zero(k):
    return "24(%[p])" if k >= 6 else "%%rcx"


def base(k, src):
    """The register that points to a or n, and the loads that put it there:
    at 7 words a and n take turns in rsi, loaded through p for each row."""
    if k < 7:
        return f"%[{src}]", []
    return "%%rsi", [f"movq {32 if src == 'a' else 40}(%[p]), %%rsi"]


def row(t, k, src):
    """t += rdx * src[0 .. k-1]: the low halves on the overflow flag, the
    high halves one word up on the carry flag, t_(k+1) zero on entry."""
    z = zero(k)
    reg, load = base(k, src)
    # Clears both flags, and the zero register where there is one.
    out = load + ["xorl %%eax, %%eax" if k >= 6 else "xorl %%ecx, %%ecx"]
    for j in range(k):
        out.append(f"mulxq {8 * j}({reg}), %%rax, %%rbx")
        out.append(f"adoxq %%rax, %%{t[j]}")
        out.append(f"adcxq %%rbx, %%{t[j + 1]}")
    out.append(f"adoxq {z}, %%{t[k]}")
    out.append(f"adcxq {z}, %%{t[k + 1]}")
    out.append(f"adoxq {z}, %%{t[k + 1]}")
    return out


def kernel(k, square):
    t = SUM_REGISTERS[: k + 2]
    out = []

    a_reg, a_load = base(k, "a")
    n_reg, n_load = base(k, "n")

    def word_of_b(i):
        if square:
            return a_load + [f"movq {8 * i}({a_reg}), %%rdx"]
        return ["movq 16(%[p]), %%rdx", f"movq {8 * i}(%%rdx), %%rdx"]

    # The first row is written, not added.
    out += word_of_b(0)
    out.append(f"xorl %%{low32(t[k + 1])}, %%{low32(t[k + 1])}")
    out += a_load
    out.append(f"mulxq 0({a_reg}), %%{t[0]}, %%{t[1]}")
    for j in range(1, k):
        out.append(f"mulxq {8 * j}({a_reg}), %%rax, %%{t[j + 1]}")
        out.append(f"{'addq' if j == 1 else 'adcq'} %%rax, %%{t[j]}")
    out.append(f"adcq $0, %%{t[k]}")
    for i in range(k):
        if i > 0:
            out += word_of_b(i)
            out += row(t, k, "a")
        # m = t_0 (-1/n) mod 2^64; t += m n clears t_0, whose register,
        # zero now, is the new top word once the sum is shifted down.
        out.append(f"movq %%{t[0]}, %%rdx")
        out.append("imulq 0(%[p]), %%rdx")
        out += row(t, k, "n")
        t = t[1:] + t[:1]
    # t < 2n in t_0 .. t_k: n taken off once if t >= n, which a carry into
    # t_k or the words from the top tell, with branches that are mostly
    # right.
    out += n_load
    out.append(f"testq %%{t[k]}, %%{t[k]}")
    out.append("jnz 1f")
    for j in reversed(range(k)):
        out.append(f"cmpq {8 * j}({n_reg}), %%{t[j]}")
        out.append("jb 2f")
        if j > 0:
            out.append("ja 1f")
    out.append("1:")
    out.append(f"subq 0({n_reg}), %%{t[0]}")
    for j in range(1, k):
        out.append(f"sbbq {8 * j}({n_reg}), %%{t[j]}")
    out.append("2:")
    out.append("movq 8(%[p]), %%rdx")
    for j in range(k):
        out.append(f"movq %%{t[j]}, {8 * j}(%%rdx)")
    used = sorted(set(SUM_REGISTERS[: k + 2]), key=SUM_REGISTERS.index)
    return out, used


def function(k, square):
    body, used = kernel(k, square)
    if square:
        head = "  static void sqr(const u64* n, u64 ninv, const u64* a, u64* out) {"
        b = "0"
    else:
        head = "  static void mul(const u64* n, u64 ninv, const u64* a, const u64* b, u64* out) {"
        b = "reinterpret_cast<u64>(b)"
    fixed = ["rax", "rbx", "rdx"] + (["rcx"] if k < 6 else []) + (["rsi"] if k >= 7 else [])
    clobbers = ", ".join(f'"{r}"' for r in sorted(set(fixed + used)))
    lines = [head,
             f"    const u64 p[6] = {{ninv, reinterpret_cast<u64>(out), {b}, 0, reinterpret_cast<u64>(a),",
             "                      reinterpret_cast<u64>(n)};",
             "    asm volatile("]
    for line in body:
        lines.append(f'        "{line}\\n\\t"')
    lines.append("        :")
    lines.append('        : [a] "r"(a), [n] "r"(n), [p] "r"(p)' if k < 7 else '        : [p] "r"(p)')
    lines.append(f'        : {clobbers}, "cc", "memory");')
    lines.append("  }")
    return lines


def main():
    w = sys.stdout.write
    w("""// Generated by scripts/gen-montgomery-registers.py; edit that, not this.
//
// The Montgomery product and square of 3 to 7 words for processors with
// MULX and ADX, the running sum held in registers throughout. A square of
// few words waits, row after row, on the multiplier m of the row before
// (m = t_0 (-1/n), then t + m n, then the next t_0): the time of a square is
// that chain of latencies more than its count of products. So the rows
// interleave, word by word of the multiplier (a b_i, then m n, the sum
// shifted down a word), and the sum never goes through memory; the next
// row's t_0 is ready as soon as the second product of m n is added, and the
// rest of a row runs beside the next one. A square is the product of a with
// itself here: its K^2 products instead of K(K+1)/2 cost less than the
// pass that doubles the cross products would add to the chain.
//
// Same contract as mont_mul and mont_sqr (operands below n, the result fully
// reduced, out may be an operand), and the same results word for word; only
// to be run where mulx_adx_supported() says so.
#pragma once

#include "kernel/digits.h"

namespace arith::detail {

using digits::u64;

// The most words of the kernels here.
inline constexpr int kMostRegisterWords = 7;

template <int K>
struct RegisterKernels;

""")
    for k in range(3, MAX_WORDS + 1):
        w(f"template <>\nstruct RegisterKernels<{k}> {{\n")
        w("\n".join(function(k, False)) + "\n")
        w("\n".join(function(k, True)) + "\n")
        w("};\n")
        w("\n")
    w("}  // namespace arith::detail\n")


if __name__ == "__main__":
    main()
