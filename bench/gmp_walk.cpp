#include "gmp_walk.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "arith.h"
#include "audit/limits.h"
#include "audit/sequence_file.h"
#include "host/fatal.h"
#include "prime_groups.h"

namespace gmpaudit {

namespace {

// The working numbers of the walk, made once and reused from term to term
// and from file to file, so that GMP allocates only while they grow.
struct Numbers {
  mpz_t n, nn, factor, sigma, t, u, base;  // t and u: scratch
  Numbers() {
    for (mpz_ptr x : {n, nn, factor, sigma, t, u, base}) mpz_init2(x, audit::kTermLimitBits + 64);
    mpz_set_ui(base, 101);
  }
};

Numbers& numbers() {
  static Numbers z;
  return z;
}

// sigma *= 1 + f + ... + f^e, as (f^(e+1) - 1) / (f - 1).
void times_divisor_sum(Numbers& z, const mpz_t f, int e) {
  if (e == 1) {
    mpz_add_ui(z.t, f, 1);
  } else {
    mpz_pow_ui(z.t, f, static_cast<unsigned long>(e) + 1);
    mpz_sub_ui(z.t, z.t, 1);
    mpz_sub_ui(z.u, f, 1);
    mpz_divexact(z.t, z.t, z.u);
  }
  mpz_mul(z.sigma, z.sigma, z.t);
}

void times_divisor_sum_ui(Numbers& z, unsigned long q, int e) {
  if (e == 1) {
    mpz_mul_ui(z.sigma, z.sigma, q + 1);
    return;
  }
  mpz_ui_pow_ui(z.t, q, static_cast<unsigned long>(e) + 1);
  mpz_sub_ui(z.t, z.t, 1);
  mpz_divexact_ui(z.t, z.t, q - 1);
  mpz_mul(z.sigma, z.sigma, z.t);
}

// Divides every power of the prime q out of nn (which q divides) and takes
// its part of the divisor sum.
void divide_out_ui(Numbers& z, unsigned long q) {
  int e = 0;
  if (q == 2) {
    e = static_cast<int>(mpz_scan1(z.nn, 0));
    mpz_tdiv_q_2exp(z.nn, z.nn, static_cast<mp_bitcnt_t>(e));
  } else {
    do {
      mpz_divexact_ui(z.nn, z.nn, q);
      ++e;
    } while (mpz_divisible_ui_p(z.nn, q));
  }
  times_divisor_sum_ui(z, q, e);
}

// 101^(x-1) mod x is 1; true for 1.
bool passes_fermat(Numbers& z, const mpz_t x) {
  if (mpz_cmp_ui(x, 1) == 0) return true;
  mpz_sub_ui(z.t, x, 1);
  mpz_powm(z.t, z.base, z.t, x);
  return mpz_cmp_ui(z.t, 1) == 0;
}

}  // namespace

bool walk(audit::SequenceImage& image, const mpz_t start, audit::Report& report) {
  using audit::FindingKind;
  static const std::vector<bench::PrimeGroup> small = bench::prime_groups(arith::pt, 0, arith::kSmallPrimeCount);
  static const std::vector<bench::PrimeGroup> large =
      bench::prime_groups(arith::pt, arith::kSmallPrimeCount, arith::kPrimeCount);
  Numbers& z = numbers();
  arith::big record;
  int repairs = 0;
  int u = 0;
  auto found = [&](FindingKind kind, arith::uint prime = 0) {
    if (kind != FindingKind::missing_factor && kind != FindingKind::term_too_large) ++repairs;
    report.finding(audit::Finding{kind, u, audit::quotes_factor(kind) ? record : nullptr, prime});
  };

  char* text = mpz_get_str(nullptr, 10, start);
  report.begin(text);
  std::free(text);
  mpz_set(z.n, start);
  bool missing = false;
  for (;;) {
    report.term(u);
    if (mpz_sizeinbase(z.n, 2) > static_cast<std::size_t>(audit::kTermLimitBits)) {
      found(FindingKind::term_too_large);
      break;
    }
    mpz_set(z.nn, z.n);
    mpz_set_ui(z.sigma, 1);

    for (const bench::PrimeGroup& g : small) {
      const unsigned long r = mpz_fdiv_ui(z.n, g.product);
      for (int i = g.first; i < g.last; ++i)
        if (r % arith::pt[i] == 0) divide_out_ui(z, arith::pt[i]);
    }

    while (image.at_record() && image.tag() == (u & audit::kTermTagMask)) {
      const audit::SequenceImage::Record kind = image.read(record);
      if (kind == audit::SequenceImage::Record::malformed) {
        found(FindingKind::malformed);
        image.remove();
        continue;
      }
      bool divides_term = false;
      if (kind == audit::SequenceImage::Record::factor) {
        mpz_import(z.factor, static_cast<std::size_t>(arith::limb_count(record)), -1, sizeof(arith::word), 0, 0, record + 1);
        if (mpz_divisible_p(z.nn, z.factor)) {
          // Below 2^16 it is prime: nn has no prime factor below 257. Above,
          // GMP's own Baillie-PSW test (24 repetitions ask for no
          // Miller-Rabin rounds after it), the work seqaudit's strict test
          // does.
          if (record[0] > 2 && mpz_probab_prime_p(z.factor, 24) == 0) {
            found(FindingKind::composite);
            image.remove();
            continue;
          }
          int e = 0;
          do {
            mpz_divexact(z.nn, z.nn, z.factor);
            ++e;
          } while (mpz_divisible_p(z.nn, z.factor));
          times_divisor_sum(z, z.factor, e);
          continue;
        }
        divides_term = mpz_divisible_p(z.n, z.factor);
      }
      found(divides_term ? FindingKind::doubly_represented : FindingKind::not_dividing);
      image.remove();
    }

    if (!passes_fermat(z, z.nn)) {
      // Dividing out one prime of a group leaves the others' divisibility as
      // it was, so the group's remainder holds for the whole group.
      for (const bench::PrimeGroup& g : large) {
        if (mpz_cmp_ui(z.nn, 1) == 0) break;
        const unsigned long r = mpz_fdiv_ui(z.nn, g.product);
        for (int i = g.first; i < g.last; ++i) {
          const arith::uint prime = arith::pt[i];
          if (r % prime != 0) continue;
          divide_out_ui(z, prime);
          image.insert(u, prime);
          found(FindingKind::inserted, prime);
        }
      }
      if (mpz_cmp_ui(z.nn, 1) > 0 && !passes_fermat(z, z.nn)) {
        found(FindingKind::missing_factor);
        missing = true;
        break;
      }
    }

    if (mpz_cmp_ui(z.nn, 1) > 0) times_divisor_sum(z, z.nn, 1);
    if (mpz_cmp(z.sigma, z.n) <= 0) {
      std::fputs("Error in sumdiv\n", stdout);
      host::fatal_exit(1);
    }
    mpz_sub(z.n, z.sigma, z.n);
    ++u;
    if (mpz_cmp_ui(z.n, 1) == 0 || !image.at_record()) break;
  }
  report.end();
  return repairs > 0 && !missing;
}

}  // namespace gmpaudit
