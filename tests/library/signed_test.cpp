// Signed arithmetic against GMP, over every aliasing form: each operation is
// run with a separate output, with the output over each operand, and with the
// two operands the same number.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "arith.h"
#include "support/numbers.h"

namespace {

using arith::word;
using testsupport::Exact;
using testsupport::from_mpz;
using testsupport::normal;
using testsupport::to_mpz;
using testsupport::words;

using Binary = void (*)(word*, word*, word*);
using Oracle = std::function<mpz_class(const mpz_class&, const mpz_class&)>;

enum class Alias { none, out_x, out_y, same_xy, all_same };
constexpr Alias kAliases[] = {Alias::none, Alias::out_x, Alias::out_y, Alias::same_xy,
                              Alias::all_same};

const char* alias_name(Alias a) {
  switch (a) {
    case Alias::none: return "z separate";
    case Alias::out_x: return "z = x";
    case Alias::out_y: return "z = y";
    case Alias::same_xy: return "x = y";
    case Alias::all_same: return "x = y = z";
  }
  return "?";
}

// A signed random number of 1 .. max_limbs limbs, now and then zero.
mpz_class signed_number(testsupport::Random& rnd, int max_limbs) {
  if (rnd.below(16) == 0) return 0;
  mpz_class v = rnd.any(max_limbs);
  return rnd.below(2) ? mpz_class(-v) : v;
}

// Runs op on a and b (b ignored when the operands are one number) and checks
// the result, its normal form, and that every operand that is not the output
// holds exactly its old words.
void check_binary(Binary op, const Oracle& oracle, const mpz_class& a, mpz_class b,
                  Alias alias, const std::string& what) {
  if (alias == Alias::same_xy || alias == Alias::all_same) b = a;
  const mpz_class expect = oracle(a, b);
  // Operands that are only read get buffers of their exact size; a number
  // that is also written gets a full `big`.
  Exact x = alias == Alias::none || alias == Alias::out_y || alias == Alias::same_xy
                ? Exact::of(a)
                : Exact(arith::kBigWords);
  if (x.size() == arith::kBigWords) from_mpz(a, x);
  Exact y = alias == Alias::out_y ? Exact(arith::kBigWords) : Exact::of(b);
  if (alias == Alias::out_y) from_mpz(b, y);
  Exact z(arith::kBigWords);
  const std::string x_before = words(x), y_before = words(y);

  word* px = x;
  word* py = y;
  word* pz = z;
  switch (alias) {
    case Alias::none: break;
    case Alias::out_x: pz = px; break;
    case Alias::out_y: pz = py; break;
    case Alias::same_xy: py = px; break;
    case Alias::all_same: py = px; pz = px; break;
  }
  op(px, py, pz);

  const std::string ctx = what + " (" + alias_name(alias) + ") of " + a.get_str() + " and " +
                          b.get_str();
  EXPECT_EQ(to_mpz(pz), expect) << ctx;
  EXPECT_TRUE(normal(pz)) << ctx << ": " << words(pz);
  if (px != pz) {
    EXPECT_EQ(words(px), x_before) << ctx;
  }
  if (py != pz && py != px) {
    EXPECT_EQ(words(py), y_before) << ctx;
  }
}

struct BinaryOp {
  const char* name;
  Binary op;
  Oracle oracle;
  int max_limbs;  // operand size that keeps every result inside a `big`
};

const BinaryOp kBinaryOps[] = {
    {"sadd", arith::sadd, [](const mpz_class& a, const mpz_class& b) { return mpz_class(a + b); }, 48},
    {"ssub", arith::ssub, [](const mpz_class& a, const mpz_class& b) { return mpz_class(a - b); }, 48},
    {"smul", arith::smul, [](const mpz_class& a, const mpz_class& b) { return mpz_class(a * b); }, 24},
};

TEST(Signed, SumDifferenceProductMatchGmpInEveryAliasing) {
  testsupport::Random rnd;
  for (const auto& op : kBinaryOps) {
    for (Alias alias : kAliases) {
      for (int i = 0; i < 400; ++i) {
        const mpz_class a = signed_number(rnd, op.max_limbs);
        mpz_class b = signed_number(rnd, op.max_limbs);
        // Equal and opposite magnitudes are where sums cancel to zero.
        if (i % 10 == 0) b = -a;
        if (i % 10 == 1) b = a;
        check_binary(op.op, op.oracle, a, b, alias, op.name);
      }
    }
  }
}

TEST(Signed, ProductFillingABigFromOperandsOfFiftyLimbs) {
  // 25 + 25 limbs whose product has 49: the kernel's product would want room
  // for 50 limbs in the destination, which a `big` does not have.
  const mpz_class a = (mpz_class(1) << 392) - 1;
  const mpz_class b = -((mpz_class(1) << 385) + 12345);
  for (Alias alias : {Alias::none, Alias::out_x, Alias::out_y})
    check_binary(arith::smul, kBinaryOps[2].oracle, a, b, alias, "smul");
  check_binary(arith::smul, kBinaryOps[2].oracle, a, a, Alias::same_xy, "smul");
}

// --- Floored division -------------------------------------------------------

enum class DivAlias { none, q_x_r_y, q_y_r_x, same_xy, q_is_r };
constexpr DivAlias kDivAliases[] = {DivAlias::none, DivAlias::q_x_r_y, DivAlias::q_y_r_x,
                                    DivAlias::same_xy, DivAlias::q_is_r};

void check_sdiv(const mpz_class& a, mpz_class b, DivAlias alias) {
  if (alias == DivAlias::same_xy) b = a;
  mpz_class eq, er;
  mpz_fdiv_qr(eq.get_mpz_t(), er.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());

  Exact x = Exact(arith::kBigWords);
  Exact y = Exact(arith::kBigWords);
  from_mpz(a, x);
  from_mpz(b, y);
  Exact qq(arith::kBigWords), rr(arith::kBigWords);
  const std::string x_before = words(x), y_before = words(y);
  word *px = x, *py = y, *pq = qq, *pr = rr;
  switch (alias) {
    case DivAlias::none: break;
    case DivAlias::q_x_r_y: pq = px; pr = py; break;
    case DivAlias::q_y_r_x: pq = py; pr = px; break;
    case DivAlias::same_xy: py = px; break;
    case DivAlias::q_is_r: pr = pq; break;
  }
  arith::sdiv(px, py, pq, pr);

  const std::string ctx = "sdiv of " + a.get_str() + " by " + b.get_str() + ", aliasing " +
                          std::to_string(static_cast<int>(alias));
  if (alias == DivAlias::q_is_r) {
    EXPECT_EQ(to_mpz(pr), er) << ctx << ": the remainder is written last";
  } else {
    EXPECT_EQ(to_mpz(pq), eq) << ctx;
    EXPECT_EQ(to_mpz(pr), er) << ctx;
    EXPECT_TRUE(normal(pq)) << ctx << ": " << words(pq);
  }
  EXPECT_TRUE(normal(pr)) << ctx << ": " << words(pr);
  if (px != pq && px != pr) {
    EXPECT_EQ(words(px), x_before) << ctx;
  }
  if (py != pq && py != pr && py != px) {
    EXPECT_EQ(words(py), y_before) << ctx;
  }
}

TEST(Signed, FlooredDivisionMatchesGmpInEveryAliasing) {
  testsupport::Random rnd;
  for (DivAlias alias : kDivAliases) {
    for (int i = 0; i < 600; ++i) {
      const mpz_class a = signed_number(rnd, 49);
      if (alias == DivAlias::same_xy && a == 0) continue;  // x / x needs x non-zero
      mpz_class b;
      do b = signed_number(rnd, i % 3 == 0 ? 2 : 49); while (b == 0);
      // Exact multiples: the remainder is zero and no correction is due.
      if (i % 7 == 0 && abs(b) < (mpz_class(1) << 390) && abs(a) < (mpz_class(1) << 390))
        check_sdiv(a * b, b, alias);
      else
        check_sdiv(a, b, alias);
    }
  }
}

}  // namespace
