// arith.h: the public interface of the multi-precision library.
//
// Number layout, stated once for the whole system
// ------------------------------------------------
// A number is an array of 16-bit words.
//   word 0, bit 15    sign: 1 = negative, 0 = zero or positive
//   word 0, bits 0-14 byte length of the magnitude: 2 * n, n the limb count
//   words 1 .. n      the limbs, base 65536, least significant first, read and
//                     written as `uint`; words above n have no meaning.
// Normal form: the top limb is non-zero, except for zero, which is {2, 0}
// without sign. A number is never shorter than one limb.
//
// A `big` holds at most 49 limbs (magnitudes below 2^784). Products and
// double-length dividends live in scratch of 100 words (99 limbs) or 200 words
// (199 limbs) in exactly the same layout; the kernel is length-generic up to
// the 199 limbs of the largest scratch.
//
// Magnitude operations (the upper-case kernel, `udiv`, names beginning with u)
// read word 0 as a pure length: their operands must have the sign bit clear.
// Signed operations (names beginning with s) clear and restore signs
// themselves.
//
// Nothing checks capacity and no division checks for a zero divisor: the room
// each destination needs is stated with each operation and is the caller's to
// keep. No operation reads an operand past the length its word 0 gives (the
// constants below are only two words long), and none writes a destination past
// the room its result needs.
//
// Unless an operation says otherwise, a result may be the same number as any
// operand; partly overlapping arrays are never allowed.
//
// The sanitizer and fuzz builds check these contracts where that is cheap: on
// entry to an operation, operands in normal form and within the room it
// states, no zero divisor, no result partly over an operand. A breach names
// itself and aborts. Other builds check nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace arith {

using word = std::int16_t;
using uint = std::uint16_t;

// The room of every number and scratch array, from the one definition of a
// `big`'s limbs. Each array is one length word and its limbs.
inline constexpr int kBigLimbs = 49;
inline constexpr int kBigWords = kBigLimbs + 1;
inline constexpr int kWideWords = 2 * kBigWords;     // double-length scratch
inline constexpr int kWiderWords = 2 * kWideWords;   // scratch of a product of two wides
inline constexpr int kWideLimbs = kWideWords - 1;
inline constexpr int kWiderLimbs = kWiderWords - 1;
// The longest operands of `udiv`: a dividend of double length.
inline constexpr int kDividendLimbs = 2 * kBigLimbs;

static_assert(kWideLimbs >= 2 * kBigLimbs + 1, "a wide holds a product of two bigs and a carry");
static_assert(kWiderLimbs >= 2 * kWideLimbs, "a wider holds a product of two wides");
static_assert(kDividendLimbs <= kWideLimbs, "a dividend fits double-length scratch");

using big = word[kBigWords];
using wide = word[kWideWords];
using wider = word[kWiderWords];

static_assert(sizeof(word) == 2 && sizeof(uint) == 2);
static_assert(sizeof(big) == 100 && sizeof(wide) == 200 && sizeof(wider) == 400);

inline constexpr uint kSignBit = 0x8000;

// The layout read and written, for every layer that takes a number word by
// word. Word 0 is read whatever its sign, so these serve signed numbers and
// magnitudes alike.

// n, the number of limbs.
inline int limb_count(const word* x) { return (static_cast<uint>(x[0]) & 0x7FFFu) >> 1; }
// Whether x, in normal form, is zero (which has no sign).
inline bool is_zero(const word* x) { return x[0] == 2 && x[1] == 0; }
// x = v, one limb without sign.
inline void uint_to_number(uint v, word* x) {
  x[0] = 2;
  x[1] = static_cast<word>(v);
}

// ---------------------------------------------------------------------------
// Constants: one limb each, never a destination.
extern const word zero[2];
extern const word one[2];
extern const word two[2];
extern const word five[2];
extern const word ten[2];

// Entry k is 2^k, k = 0 .. 15: the factor of a left shift by k bits.
// `SHIFTLEFT` shifts the limbs directly and does not read it.
extern const uint powers_of_two[16];

// ---------------------------------------------------------------------------
// Word-array kernel: magnitudes only, operands in normal form.

// y = x (x non-negative). Copies the n + 1 words in use; words of y above its
// new top limb keep what they held. x and y may be the same number.
void UMOV(const word* x, word* y);

// 1, 0 or -1 as |x| >, =, < |y|. Lengths decide first, so both operands must
// be in normal form.
int UCMP(const word* x, const word* y);

// z = |x| + |y|. z needs room for one limb more than the longer operand.
// z may be x, y or both.
void UADD(const word* x, const word* y, word* z);

// z = |x| - |y|, requires |x| >= |y|. The result is in normal form even when
// top limbs cancel. z needs room for x's limbs; z may be x, y or both.
void USUB(const word* x, const word* y, word* z);

// Logical shift right by one bit; turns a byte length into a limb count.
uint DIV2(uint v);

// z = w * x. z needs room for one limb more than x. z may be x; partly
// overlapping arrays are not allowed. w = 0 gives {2, 0} without reading x.
void UMUL1(uint w, const word* x, word* z);

// x = x / w in place (at most one top limb is dropped); returns x mod w.
// w must be non-zero.
uint UDIV1(word* x, uint w);

// x mod w, x unchanged. w must be non-zero.
uint TDIV1(const word* x, uint w);

// (hi * 65536 + lo) / w and its remainder; requires hi < w.
void EDIV(uint hi, uint lo, uint w, uint& quotient, uint& remainder);

// (a * b) mod m; requires a * b < m * 65536.
uint MULMOD(uint a, uint b, uint m);

// z = x * y. z needs room for nx + ny limbs; z may be x, y or both.
void UMUL(const word* x, const word* y, word* z);

// x = x * 2^k in place, k = 0 .. 15. x needs room for one more limb.
void SHIFTLEFT(word* x, uint k);

// count = number of leading zero bits of w (non-zero), 0 .. 15.
void LEFTNORM(uint w, word& count);

// ---------------------------------------------------------------------------
// Sign operations.

int negative(const word* x);           // 1 if the sign bit is set
void negate(word* x);                  // flips the sign, never of zero
void absoly(word* x);                  // clears the sign bit
void smov(const word* x, word* y);     // y = x, sign included
int scmp(const word* x, const word* y);  // 1, 0, -1 with signs

// x = floor(x / 2^count) in place for 1 <= count <= 16; count <= 0 leaves x
// as it is. x needs room for one limb more than it has.
void shiftright(word* x, int count);

// ---------------------------------------------------------------------------
// Long division.

// q = floor(uu / dd), r = uu - q * dd, both in normal form. uu and dd up to 98
// limbs, dd non-zero. q needs room for (limbs of uu) - (limbs of dd) + 2 limbs
// and at least one; r needs room for no more than the remainder's limbs, which
// never exceed the limbs of dd. q and r may each be uu or dd, but not each
// other.
void udiv(const word* uu, const word* dd, word* q, word* r);

// ---------------------------------------------------------------------------
// Signed arithmetic. Operands are changed and restored during a call; every
// operand that is not an output holds its old value on return. Outputs may be
// either operand, and the operands may be the same number.

void sadd(word* x, word* y, word* z);
void ssub(word* x, word* y, word* z);
void smul(word* x, word* y, word* z);
// Floored quotient; the remainder has the sign of y (y non-zero). If qq and rr
// are the same number it ends with the remainder.
void sdiv(word* x, word* y, word* qq, word* rr);

// ---------------------------------------------------------------------------
// Radix conversion.

// A text buffer of `number_to_string`: room for the text of any `big` in
// base 10 and above, and its terminator.
using text_buffer = char[256];

// The library's text buffer; `number_to_string` returns a pointer into it and
// the next call in the same thread overwrites it. Each thread has its own.
extern thread_local text_buffer res;

// Reads a signed number in base 2 .. 36 ("-" only as first character; any
// character that is no digit of the base prints "   *** Illegal digit set to 0\n"
// and counts as 0). ins must not lie inside x. A text whose value does not fit
// a `big` is read modulo 2^784, so leading zeros beyond the usual length of a
// text (236 decimal digits) still give the exact value.
void string_to_number(const char* ins, int base, word* x);

// Text of n in base 2 .. 36, upper-case letters, "-" for a negative number.
// A text that would not fit the 255 characters of `res` (possible in bases 2
// to 8 only) comes back empty.
char* number_to_string(const word* n, int base);
// The same text in the caller's buffer instead of `res`; the result points
// into `text`.
char* number_to_string(const word* n, int base, text_buffer& text);

// Reads the next run of decimal digits of st from *pointer on; *eos = 1 when
// none was left. A run of digits of any length is converted whole, as by
// `string_to_number`.
void scan_number(const char* st, word* value, int* pointer, int* eos);

// n = i, one limb, the sign set for negative i.
void int_to_number(word i, word* n);

// ---------------------------------------------------------------------------
// Powers, modular powers, gcd (non-negative arguments).

// y = a^q; y must be a number of its own, and a^q must fit a `big`.
void upow(const word* a, const word* q, word* y);

// yy = a^q mod n, n non-zero; exponent zero gives 1 unreduced, also for n = 1.
// a may exceed n; yy may be any input.
void upowmod(const word* a, const word* q, const word* n, word* yy);

// cc = gcd(aa, bb); gcd(0, 0) = 0. cc may be aa or bb.
void ueuclid(const word* aa, const word* bb, word* cc);

// ---------------------------------------------------------------------------
// Floating-point bridge and integer square root.

double doubleValue(const word* x);
// n = the integer part of m, truncated toward zero. Out of range: NaN gives
// zero, a magnitude of 2^784 or more (infinities included) gives 2^784 - 1
// with the sign of m, and a value between -1 and 0 gives zero without sign.
void double_to_number(double m, word* n);

// r = floor(sqrt(x)) for x >= 0 in normal form; r must be a number of its own.
// A negative x prints "Square root of negative number. Halt.\n" and ends the
// program at once with status 3.
void BigUnsSqrt(const word* x, word* r);

// ---------------------------------------------------------------------------
// Prime table.

inline constexpr int kPrimeCount = 6542;  // primes below 65536
inline constexpr int kSmallPrimeCount = 54;  // primes below 256

// The primes below 65536 in ascending order, once filled.
extern uint pt[kPrimeCount];

// Fills `pt` from the prime table file, or ends the program with a message.
void read_primetable();

// Fills `pt` with the primes the library was compiled with, for programs that
// do not depend on finding a prime table file (only seqaudit must).
void fill_primetable();

// The prime table file as read_primetable looks for it (in any case), and
// the bytes of it that hold the table; words after them are ignored.
inline constexpr const char* kPrimeTableName = "PRIMETAB.BIN";
inline constexpr std::size_t kPrimeTableBytes = 2 * kPrimeCount;

// read_primetable for a caller that finds the file itself and decides what
// a table not loaded means: `bytes` is what it read of the file, null when
// there was none; `pt` is filled only when they hold the table.
enum class TableLoad { loaded, missing, damaged };
TableLoad load_primetable(const std::string* bytes);
// What read_primetable says before it ends the program for `load`.
const char* primetable_message(TableLoad load);

// Bit i set when pt[i] divides n (n a `big`), for each of the 54 primes
// below 256 (i < kSmallPrimeCount): the answers of TDIV1(n, pt[i]) == 0,
// found with a few remainders by products of these primes.
std::uint64_t small_prime_divisors(const word* n);

// Computes the first kMax primes into `pt` and writes "primetab.bin" in the
// working directory.
void generate_primetable(int kMax);

// ---------------------------------------------------------------------------
// Factor list: factors p, exponents alfa, and a count, all the caller's.

// Divides every power of f out of n and appends (f, exponent) at *q; sr gets
// floor(sqrt(n)) after each division. f is set to one when n reaches 1 and may
// be n itself. An f below 2 or an n of 0 appends (f, 0) and changes nothing
// else, rather than dividing for ever or by zero.
void reduce(word* f, word* n, word* sr, big* p, int* alfa, int* q);

// reduce for a caller that never reads the square root, which is then not
// taken: the same entry, the same n and f. `quotient`, when given, is n / f,
// known exactly from the caller's own test that f divides n (f at least 2),
// and the division that found it is not made again.
void reduce_without_root(word* f, word* n, big* p, int* alfa, int* q, const word* quotient = nullptr);

// reduce_without_root with each prime pt[i] below 256 whose bit i is set in
// `divisors` (as small_prime_divisors gives them), in ascending order, as a
// factor of one limb that the caller does not see; n is taken apart and put
// together once for all of them.
void reduce_small_primes(std::uint64_t divisors, word* n, big* p, int* alfa, int* q);

// Where trial division stops: after the last prime given, or before the
// first above the square root of what is left of the number, which each
// prime found lowers.
enum class TrialEnd { last_prime, square_root };

// Tries the `count` primes at `primes` (ascending, each below 65536) on n
// (n >= 1) up to `end`, and divides each that divides n out of it with all
// its powers, appended with its exponent to the list after its *q entries.
// Returns how many primes were tried: `count` when the end was the last.
int trial_division(word* n, const uint* primes, int count, TrialEnd end, big* p, int* alfa, int* q);

// s = sigma(n) - n from the complete list of n; s may be n. Ends the program
// with "Error in sumdiv\n" and status 1 when sigma(n) does not exceed n.
// Works in scratch that holds sigma for any list describing an n below
// 2^784; the caller keeps sigma(n) - n within a `big`.
void sumdiv(const word* n, const big* pp, const int* aa, const int* c, word* s);

// Prints the list as 2^3 * 3 * 7, without a line end.
void printFactors(const big* p, const int* a, int q);

// ---------------------------------------------------------------------------
// Random numbers, probable primes, factoring.

int odd(const word* n);
int rand16();
// A pseudo-random number 0 .. k - 1, k >= 1; r must not be k.
void BigRand(const word* k, word* r);
// 1 if n (odd, at least 3) is a strong probable prime, 0 if proven composite.
int primTestP(const word* n);
// 1 if n (any magnitude) is prime, else 0: proven below 2^64 (the strong
// tests to the prime bases up to 37), above by the Baillie-PSW test (a
// strong test to base 2 and a strong Lucas test with Selfridge's
// parameters), which no composite is known to pass. What decides whether a
// factor kept in a file or written in a text is prime; primTestP's fixed
// sequence of bases can be fooled by a composite made for it.
int is_prime(const word* n);

// The first part of Pollard rho's progress line: "PollardRho: %6.2f  " with
// the decimal logarithm of the number being split.
// Each thread has its own.
extern thread_local char header[24];

// Splits the odd composite nn (no prime factor below 65536) into primes,
// appended to the list after its *q entries and divided out of nn. Shows one
// progress line through the environment, rewritten after each batch and
// taken away at the end; a stop request (ESC, in the programs) abandons it. unfactored = nn on return: 1, or the part left unsplit when
// the attempt was abandoned (ESC, more than 100 backtracks) or spent its
// 2,000,000,000 iterations.
void pollardRho(word* nn, big* p, int* alfa, int* q, word* unfactored);
// The complete factorisation of nn >= 1 (unchanged) into a list built from
// empty: trial division by `pt`, then the probable-prime test and Pollard rho
// on what remains, then, if rho gives up, trial division by the odd numbers
// above 65521 after the line "trial: %s\n". unFactored = 1 on return.
void preFactor(const word* nn, big* p, int* alfa, int* q, word* unFactored);


// ---------------------------------------------------------------------------
// What the library needs from the program around it: how a fatal condition
// ends, where progress goes, whether the user asked to stop, where random
// bits come from, and where the prime table file is read and written. A
// program sets it once, at its start and before any other call, from its
// host layer. A part left empty keeps its default, which needs nothing but
// the standard library.
struct Environment {
  // Ends the program with `status` once a fatal condition's message is on
  // standard output; never returns. Default: flushes standard output and
  // exits.
  void (*end_program)(int status) = nullptr;
  // Ends the program at once with status 3, without exit handlers; never
  // returns. Default: flushes standard output and ends by std::_Exit.
  void (*abort_program)() = nullptr;
  // Shows `line` as the one progress line, in place of the one shown before;
  // nullptr takes the line away, the work that showed it being over.
  // Default: standard output, each line ended by a carriage return, and 35
  // blanks over the last one.
  void (*progress)(const char* line) = nullptr;
  // True when the user asked for the work under way to stop; asked once per
  // batch of it. Default: never.
  bool (*stop_requested)() = nullptr;
  // The next value of the 15-bit random source, 0 .. 32767. Default: the
  // standard library's rand, never seeded.
  int (*random15)() = nullptr;
  // Puts the first `size` bytes of the prime table file `name` (fewer when
  // it is shorter) into `bytes`; false when there is no such file. Default:
  // there is none.
  bool (*read_table)(const char* name, std::size_t size, std::string& bytes) = nullptr;
  // Stores `bytes` as the prime table file `name`, whole or not at all; false
  // when it could not. Default: it cannot.
  bool (*write_table)(const char* name, const std::string& bytes) = nullptr;
};

// Takes `e` for every later call, its empty parts replaced by the defaults.
void set_environment(const Environment& e);

// ---------------------------------------------------------------------------
// Factoring large numbers completely: the elliptic-curve method and a driver.
// They allocate nothing and print nothing: a long run is watched through the
// callbacks given to it. What they keep from call to call depends only on
// the bounds: the chains of stage 1, one set per thread, and the plan of
// stage 2's products, one for the process, which the curves of one pair of
// bounds share on any thread while a curve of other bounds plans its own as
// it goes.

// A question put between the steps of a long computation, many times a
// second: true ends it. Empty (ask null) never ends it.
struct StopCheck {
  bool (*ask)(void* context) = nullptr;
  void* context = nullptr;
  bool operator()() const { return ask != nullptr && ask(context); }
};

// One curve of the elliptic-curve method on the odd n > 1 (below 2^784):
// the Montgomery curve of Suyama's parameter sigma (6 or more, taken mod n),
// stage 1 with every prime power up to b1, stage 2 with every prime above b1
// up to b2, and some up to 2310 above it that share its products
// (1155 <= b1 <= b2 < 2^34). Returns 1 with the divisor f,
// 1 < f <= n, that the curve found (n itself when every prime of n was found
// at once); 0 with f = 1 when it found nothing; -1 with f = 1 when stop
// ended it. The same arguments always give the same result.
int ecm_curve(const word* n, std::uint64_t sigma, long b1, long b2, word* f, StopCheck stop = {});

// What a run of `factor_completely` reports as it goes.
struct FactorProgress {
  const char* method;  // "rho" or "ecm"
  int digits;          // decimal digits of the composite being split
  long b1;             // the curves' stage-1 bound; 0 for rho
  int curve;           // the curve begun at this bound, from 1
  int curves;          // the curves planned at this bound
};

struct FactorWatch {
  double seconds = 60;  // the time the run may take; 0 or less: no limit
  StopCheck stop;       // asked between steps; true ends the run
  // Told at the start of each method and of each curve; may be null.
  void (*progress)(void* context, const FactorProgress& now) = nullptr;
  void* context = nullptr;
  std::uint64_t seed = 0;  // chooses the curves: the same seed, the same run
  int threads = 1;         // the sieve's threads; the primes found are the same for any count
};

enum class FactorEnd { complete, out_of_time, stopped };

// Factors nn >= 1 into primes (by `is_prime`): a short
// Pollard rho, then curves of the elliptic-curve method with stage-1 bounds
// rising from 2000 (2000, 11000, 50000, 250000, 1e6, ...), stage 2 to 100
// times each, as many curves at each as find a factor of its size (15, 20,
// 25, 30, 35 digits, ...) with the chance 1 - 1/e. The primes are
// appended to the list after its *q entries, each once with its exponent, in
// the order found, and divided out of nn. complete: nn = 1. out_of_time or
// stopped: nn is the part left unfactored, a composite, and everything
// appended stays valid. Primes below 1000 are divided out first; those up to
// 65536 are the caller's to divide out, as rho would find them one by one.
FactorEnd factor_completely(word* nn, const FactorWatch& watch, big* p, int* alfa, int* q);

}  // namespace arith
