// The Montgomery kernels: the MULX/ADCX/ADOX ones against the portable ones,
// word for word, at every word count they exist for, and both against GMP;
// then the modular powers through each set on the same operands. Where the
// processor lacks the instructions only the portable kernels are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "arith.h"
#include "library/montgomery.h"
#include "support/numbers.h"

namespace {

using arith::detail::u64;
using testsupport::Exact;
using testsupport::Random;
using testsupport::Shape;
using testsupport::to_mpz;

constexpr u64 kSentinel = 0x5a5a5a5a5a5a5a5aull;

mpz_class from_words(const u64* w, int k) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), static_cast<std::size_t>(k), -1, sizeof(u64), 0, 0, w);
  return v;
}

// v < 2^(64k) into k words.
std::vector<u64> to_words(const mpz_class& v, int k) {
  std::vector<u64> w(static_cast<std::size_t>(k), 0);
  mpz_export(w.data(), nullptr, -1, sizeof(u64), 0, 0, v.get_mpz_t());
  return w;
}

// Moduli of exactly k words with every kind of top word: all ones, 2^63
// and the rest random, a top word of 1, and random ones shifted so that the
// top word holds from 1 to 64 bits.
std::vector<mpz_class> moduli(int k, Random& rnd) {
  const mpz_class r = mpz_class(1) << (64 * k);
  std::vector<mpz_class> all = {r - 1, (r >> 1) | rnd.number(4 * k - 4) | 1,
                                (mpz_class(1) << (64 * (k - 1))) | 1, rnd.number(4 * k, Shape::topFFFF) | 1,
                                rnd.number(4 * k, Shape::sparse) | 1};
  for (int shift : {0, 1, 2, 31, 62, 63}) all.push_back((rnd.number(4 * k) >> shift) | (mpz_class(1) << (64 * k - 64)) | 1);
  return all;
}

// Operands below n: the edges a carry chain or the final subtraction trips
// on, and random ones.
std::vector<mpz_class> operands(const mpz_class& n, int k, Random& rnd) {
  const mpz_class r = mpz_class(1) << (64 * k);
  std::vector<mpz_class> all = {0, 1, 2, n - 1, n - 2, n / 2, r % n, (r - 1) % n, (r / 2) % n};
  for (int i = 0; i < 4; ++i) all.push_back(mpz_class(rnd.number(4 * k, Shape::runs) % n));
  for (int i = 0; i < 4; ++i) all.push_back(mpz_class(rnd.number(4 * k) % n));
  return all;
}

enum class Alias { none, out_is_a, out_is_b, a_is_b };

// One product or square by one kernel set; out has a sentinel word on each
// side, which must stay untouched.
template <int K, class Kernels>
std::vector<u64> run(bool square, Alias alias, const u64* n, u64 ninv, const std::vector<u64>& a,
                     const std::vector<u64>& b) {
  u64 x[K], y[K], out[K + 2];
  for (int i = 0; i < K; ++i) {
    x[i] = a[static_cast<std::size_t>(i)];
    y[i] = b[static_cast<std::size_t>(i)];
  }
  out[0] = out[K + 1] = kSentinel;
  u64* o = out + 1;
  const u64* pa = x;
  const u64* pb = y;
  if (alias == Alias::out_is_a) {
    for (int i = 0; i < K; ++i) o[i] = x[i];
    pa = o;
  } else if (alias == Alias::out_is_b) {
    for (int i = 0; i < K; ++i) o[i] = y[i];
    pb = o;
  } else if (alias == Alias::a_is_b) {
    pb = pa;
  }
  if (square) {
    Kernels::template sqr<K>(n, ninv, pa, o);
  } else {
    Kernels::template mul<K>(n, ninv, pa, pb, o);
  }
  EXPECT_EQ(out[0], kSentinel) << "word below the result written, " << K << " words";
  EXPECT_EQ(out[K + 1], kSentinel) << "word above the result written, " << K << " words";
  return {o, o + K};
}

template <int K>
void kernels_agree(Random& rnd) {
  const mpz_class r = mpz_class(1) << (64 * K);
  for (const mpz_class& nz : moduli(K, rnd)) {
    ASSERT_GT(mpz_sizeinbase(nz.get_mpz_t(), 2), 64u * (K - 1)) << "modulus not of " << K << " words";
    const std::vector<u64> n = to_words(nz, K);
    const u64 ninv = 0 - arith::digits::inverse_of_odd(n[0]);
    mpz_class rinv;
    mpz_invert(rinv.get_mpz_t(), r.get_mpz_t(), nz.get_mpz_t());
    const std::vector<mpz_class> ops = operands(nz, K, rnd);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      for (std::size_t j = i; j < ops.size(); ++j) {
        const bool square = i == j;
        const std::vector<u64> a = to_words(ops[i], K), b = to_words(ops[j], K);
        const mpz_class want = mpz_class(ops[i] * ops[j] * rinv) % nz;
        const std::string ctx = std::to_string(K) + " words, n = " + nz.get_str(16) + ", a = " + ops[i].get_str(16) +
                                ", b = " + ops[j].get_str(16);
        std::vector<Alias> aliases = {Alias::none, Alias::out_is_a};
        if (!square) aliases.push_back(Alias::out_is_b);
        if (square) aliases.push_back(Alias::a_is_b);  // the product of a with itself
        for (Alias alias : aliases) {
          const bool sq = square && alias != Alias::a_is_b;
          const std::vector<u64> portable = run<K, arith::detail::PortableKernels>(sq, alias, n.data(), ninv, a, b);
          ASSERT_EQ(from_words(portable.data(), K), want) << "portable, " << ctx;
#if ARITH_MULX_KERNELS
          if (arith::detail::mulx_adx_supported()) {
            const std::vector<u64> fast = run<K, arith::detail::MulxKernels>(sq, alias, n.data(), ninv, a, b);
            ASSERT_EQ(fast, portable) << (sq ? "square" : "product") << " by MULX, alias " << static_cast<int>(alias)
                                      << ", " << ctx;
          }
#endif
        }
      }
    }
  }
}

template <int... K>
void every_word_count(Random& rnd, std::integer_sequence<int, K...>) {
  (kernels_agree<K + 2>(rnd), ...);
}

TEST(MontgomeryKernels, MulxAndPortableAgreeWordForWordAtEveryLength) {
  Random rnd;
  every_word_count(rnd, std::make_integer_sequence<int, arith::detail::kMaxWords - 1>{});
  if (!arith::detail::mulx_adx_supported()) GTEST_SKIP() << "no MULX/ADX here: the portable kernels only";
}

// Sets which kernels the modular powers take, for one scope.
class KernelChoice {
 public:
  explicit KernelChoice(bool mulx) : saved_(arith::detail::use_mulx_kernels) { arith::detail::use_mulx_kernels = mulx; }
  ~KernelChoice() { arith::detail::use_mulx_kernels = saved_; }
  KernelChoice(const KernelChoice&) = delete;
  KernelChoice& operator=(const KernelChoice&) = delete;

 private:
  bool saved_;
};

std::vector<arith::word> power(const Exact& a, const Exact& q, const Exact& n, bool mulx) {
  KernelChoice choice(mulx);
  Exact y(arith::kBigWords);
  arith::upowmod(a, q, n, y);
  // Word 0 and the limbs it counts.
  return {y.get(), y.get() + 1 + static_cast<arith::uint>(y.get()[0]) / 2};
}

TEST(MontgomeryKernels, PowersThroughEitherKernelSetAreTheSame) {
  if (!arith::detail::mulx_adx_supported()) GTEST_SKIP() << "no MULX/ADX here: the portable kernels only";
  EXPECT_TRUE(arith::detail::use_mulx_kernels) << "the processor has MULX/ADX, but the powers do not use them";
  // Every modulus length, the audit's base 101 (products by a digit
  // between the squares) and a general base (the window of odd powers),
  // exponents n - 1 and random ones.
  Random rnd;
  for (int limbs = 2; limbs <= arith::kBigLimbs; ++limbs) {
    for (Shape shape : {Shape::uniform, Shape::ones, Shape::top8000}) {
      const mpz_class n = rnd.number(limbs, shape) | 1;
      const std::vector<mpz_class> bases = {101, n - 1, rnd.number(arith::kBigLimbs) % n, rnd.number(arith::kBigLimbs)};
      for (const mpz_class& b : bases) {
        for (const mpz_class& e : {mpz_class(n - 1), rnd.number(1 + static_cast<int>(rnd.below(arith::kBigLimbs)))}) {
          const Exact ea = Exact::of(b), eq = Exact::of(e), en = Exact::of(n);
          const std::vector<arith::word> fast = power(ea, eq, en, true);
          ASSERT_EQ(fast, power(ea, eq, en, false)) << b.get_str(16) << "^" << e.get_str(16) << " mod " << n.get_str(16);
          mpz_class want;
          mpz_powm(want.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
          ASSERT_EQ(to_mpz(fast.data()), want);
        }
      }
    }
  }
}

TEST(MontgomeryKernels, CurvesThroughEitherKernelSetAreTheSame) {
  if (!arith::detail::mulx_adx_supported()) GTEST_SKIP() << "no MULX/ADX here: the portable kernels only";
  // A curve of the elliptic-curve method runs on the Montgomery products of
  // its modulus from start to end: a prime of 31 bits times a cofactor, at
  // every word count, over curves of several seeds, each of which must end
  // alike through either set (the same divisor, or none), and some find it.
  Random rnd;
  int found = 0;
  for (int words = 1; words <= arith::detail::kMaxWords; ++words) {
    mpz_class p = (mpz_class(1) << 30) + rnd.below(1u << 29), cofactor;
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    const int bits = std::min(64 * words, 16 * arith::kBigLimbs) - 31;
    do {
      cofactor = (rnd.number(arith::kBigLimbs) >> (16 * arith::kBigLimbs - bits)) | 1 | (mpz_class(1) << (bits - 1));
    } while (mpz_probab_prime_p(cofactor.get_mpz_t(), 20) == 0);
    const Exact n = Exact::of(p * cofactor);
    for (std::uint64_t sigma = 6; sigma < 14; ++sigma) {
      Exact f[2] = {Exact(arith::kBigWords), Exact(arith::kBigWords)};
      int ends[2];
      for (int fast = 0; fast < 2; ++fast) {
        KernelChoice choice(fast == 1);
        ends[fast] = arith::ecm_curve(n, sigma, 2000, 100000, f[fast]);
      }
      ASSERT_EQ(ends[0], ends[1]) << words << " words, sigma " << sigma;
      ASSERT_EQ(to_mpz(f[0]), to_mpz(f[1])) << words << " words, sigma " << sigma;
      if (ends[1] == 1 && to_mpz(f[1]) == p) ++found;
    }
  }
  EXPECT_GT(found, 0) << "no curve found the prime: the comparison saw no factor found";
}

}  // namespace
