#include "audit_corpora.h"

#include <gmpxx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "audit/sequence_file.h"
#include "gmp_bridge.h"
#include "prime_groups.h"
#include "whole_files.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// The deep sequences take a few seconds of searching, made once.
constexpr int kThreads = 4;

struct Term {
  mpz_class n;
  std::vector<std::pair<mpz_class, int>> factors;  // primes ascending, with exponents
};

const std::vector<std::uint16_t>& primes() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<bool> composite(65536);
    std::vector<std::uint16_t> found;
    for (unsigned i = 2; i < composite.size(); ++i) {
      if (composite[i]) continue;
      found.push_back(static_cast<std::uint16_t>(i));
      for (unsigned j = i * i; j < composite.size(); j += i) composite[j] = true;
    }
    return found;
  }();
  return table;
}

// Factors m (at least 1) into the primes below 65536 and at most one prime
// above; false when what is left after them is composite.
bool factor_easily(const mpz_class& m, Term& t) {
  static const std::vector<PrimeGroup> groups =
      prime_groups(primes().data(), 0, static_cast<int>(primes().size()));
  t.n = m;
  t.factors.clear();
  mpz_class rest = m;
  for (const PrimeGroup& g : groups) {
    // Below the square of the group's first prime, what is left is 1 or a
    // prime.
    const unsigned long least = primes()[static_cast<std::size_t>(g.first)];
    if (rest < least * least) break;
    const unsigned long r = mpz_fdiv_ui(rest.get_mpz_t(), g.product);
    for (int i = g.first; i < g.last; ++i) {
      const unsigned long q = primes()[static_cast<std::size_t>(i)];
      if (r % q != 0) continue;
      int e = 0;
      while (mpz_divisible_ui_p(rest.get_mpz_t(), q)) {
        mpz_divexact_ui(rest.get_mpz_t(), rest.get_mpz_t(), q);
        ++e;
      }
      t.factors.emplace_back(q, e);
    }
  }
  if (rest == 1) return true;
  if (mpz_probab_prime_p(rest.get_mpz_t(), 30) == 0) return false;
  t.factors.emplace_back(rest, 1);
  return true;
}

mpz_class next_term(const Term& t) {
  mpz_class sigma = 1;
  mpz_class sum;
  for (const auto& [p, e] : t.factors) {
    mpz_pow_ui(sum.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e) + 1);
    sum = (sum - 1) / (p - 1);
    sigma *= sum;
  }
  return sigma - t.n;
}

std::size_t digits(const mpz_class& x) { return x.get_str().size(); }

// Which primes of a term get a record: those seqgen stores (every prime
// above 256 but the largest when it occurs once), or every prime above 256.
enum class Recorded { as_seqgen, every_large_prime };

// Whether the factor at `i` of a term gets a record.
bool recorded(const Term& t, std::size_t i, Recorded rule = Recorded::as_seqgen) {
  const auto& [p, e] = t.factors[i];
  return p > 256 && (rule == Recorded::every_large_prime || !(i + 1 == t.factors.size() && e == 1));
}

std::size_t records(const Term& t, Recorded rule = Recorded::as_seqgen) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < t.factors.size(); ++i) count += recorded(t, i, rule) ? 1 : 0;
  return count;
}

// The audit walks a file as far as its last record: the terms after it are
// not the file's.
void drop_unrecorded_tail(std::vector<Term>& terms, Recorded rule = Recorded::as_seqgen) {
  while (!terms.empty() && records(terms.back(), rule) == 0) terms.pop_back();
}

// The records of these terms by `rule`, as the file `name` (the first term's
// number when empty). Each factorisation is multiplied back before it is
// trusted.
void write_sequence(const fs::path& dir, const std::vector<Term>& terms, const std::string& name = "",
                    Recorded rule = Recorded::as_seqgen) {
  std::vector<arith::uint> image;
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const Term& t = terms[k];
    mpz_class product = 1;
    mpz_class power;
    for (std::size_t i = 0; i < t.factors.size(); ++i) {
      const auto& [p, e] = t.factors[i];
      mpz_pow_ui(power.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e));
      product *= power;
      if (!recorded(t, i, rule)) continue;
      arith::big words;
      to_words(p.get_mpz_t(), words);
      audit::append_record(image, static_cast<int>(k), words);
    }
    if (product != t.n || (k > 0 && next_term(terms[k - 1]) != t.n)) {
      std::fprintf(stderr, "a factorisation of the sequence of %s does not check\n", terms[0].n.get_str().c_str());
      std::exit(1);
    }
  }
  spill(dir / ((name.empty() ? terms[0].n.get_str() : name) + ".alq"), audit::image_bytes(image));
}

// The terms of a file that seqgen wrote for `start`, with their
// factorisations, as far as the audit walks it: each term's stored primes
// divided out, what is left is primes below 65536 and at most one larger.
std::vector<Term> read_sequence(const fs::path& file, const mpz_class& start) {
  const std::vector<arith::uint> words = audit::image_words(slurp(file));
  std::vector<Term> terms;
  mpz_class n = start;
  for (std::size_t at = 0; at < words.size(); n = next_term(terms.back())) {
    const int index = static_cast<int>(terms.size());
    mpz_class rest = n;
    std::map<mpz_class, int> stored;
    // seqgen stores no factor of 16 limbs or more, so every header holds its
    // limb count.
    while (at < words.size() && (words[at] >> 4) == (index & 0xFFF)) {
      const std::size_t limbs = words[at] & 0xF;
      mpz_class p;
      mpz_import(p.get_mpz_t(), limbs, -1, sizeof(arith::uint), 0, 0, &words[at + 1]);
      while (mpz_divisible_p(rest.get_mpz_t(), p.get_mpz_t())) {
        mpz_divexact(rest.get_mpz_t(), rest.get_mpz_t(), p.get_mpz_t());
        ++stored[p];
      }
      at += 1 + limbs;
    }
    Term t;
    if (!factor_easily(rest, t)) {
      std::fprintf(stderr, "term %d of %s does not factor by its records\n", index, file.c_str());
      std::exit(1);
    }
    for (const auto& f : t.factors) stored[f.first] += f.second;
    t.n = n;
    t.factors.assign(stored.begin(), stored.end());
    terms.push_back(std::move(t));
  }
  return terms;
}

// A prime of exactly `bits` bits (at least 2), from the table up to 16.
mpz_class random_prime(std::mt19937_64& rng, int bits) {
  if (bits <= 16) {
    const auto& table = primes();
    const auto lo = std::lower_bound(table.begin(), table.end(), 1u << (bits - 1));
    const auto hi = std::lower_bound(table.begin(), table.end(), bits == 16 ? 65536u : 1u << bits);
    return *(lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo)));
  }
  for (;;) {
    std::vector<std::uint64_t> w(static_cast<std::size_t>(bits + 63) / 64);
    for (auto& x : w) x = rng();
    mpz_class p;
    mpz_import(p.get_mpz_t(), w.size(), -1, sizeof(std::uint64_t), 0, 0, w.data());
    mpz_fdiv_r_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(bits));
    mpz_setbit(p.get_mpz_t(), static_cast<mp_bitcnt_t>(bits - 1));
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    if (mpz_sizeinbase(p.get_mpz_t(), 2) == static_cast<std::size_t>(bits) &&
        mpz_probab_prime_p(p.get_mpz_t(), 30) != 0)
      return p;
  }
}

double log2_of(const mpz_class& x) {
  long exponent = 0;
  const double mantissa = mpz_get_d_2exp(&exponent, x.get_mpz_t());
  return std::log2(mantissa) + static_cast<double>(exponent);
}

// The prime factors of a random integer of about `digits` digits have the
// sizes of a broken stick: the first takes a uniform share of the logarithm,
// the next a uniform share of what is left, and so on. The large ones are
// drawn once; those of 16 bits or fewer are only sizes, drawn afresh for
// every start made from the shape, which makes starts cheaply.
struct Shape {
  std::vector<mpz_class> large;
  std::vector<int> small_bits;
};

Shape random_shape(std::mt19937_64& rng, int digits) {
  std::uniform_real_distribution<double> share(0.0, 1.0);
  Shape shape;
  double left = digits * std::log2(10.0);
  while (left >= 1) {
    const int bits = std::max(2, static_cast<int>(std::lround(share(rng) * left)));
    if (bits <= 16) {
      shape.small_bits.push_back(bits);
      left -= bits - 0.5;
    } else {
      shape.large.push_back(random_prime(rng, bits));
      left -= log2_of(shape.large.back());
    }
  }
  return shape;
}

Term random_start(std::mt19937_64& rng, const Shape& shape) {
  std::map<mpz_class, int> exponents;
  for (const mpz_class& p : shape.large) ++exponents[p];
  for (int bits : shape.small_bits) ++exponents[random_prime(rng, bits)];
  Term t;
  t.n = 1;
  mpz_class power;
  for (const auto& [p, e] : exponents) {
    mpz_pow_ui(power.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e));
    t.n *= power;
    t.factors.emplace_back(p, e);
  }
  return t;
}

}  // namespace

void write_deep_sequences(const fs::path& dir, int files, int min_terms, int max_terms) {
  // Each file from a generator of its own, so that the files can be made on
  // several threads and are the same however many there are.
  auto make = [&](int f) {
    std::mt19937_64 rng(20261231 + static_cast<unsigned>(f));
    // Sizes spread evenly over the range, a few digits of room at the top.
    const int size = 100 + (125 * f) / std::max(1, files - 1);
    for (;;) {
      // A shape with few small factors gives few different starts, and each
      // is tried a limited number of times.
      const Shape shape = random_shape(rng, size);
      if (shape.small_bits.size() < 2) continue;
      for (int attempt = 0; attempt < 256; ++attempt) {
        std::vector<Term> terms{random_start(rng, shape)};
        const std::size_t d = digits(terms[0].n);
        if (d < 100 || d > 230) continue;
        while (static_cast<int>(terms.size()) < max_terms) {
          const mpz_class next = next_term(terms.back());
          Term t;
          if (digits(next) < 100 || digits(next) > 230 || !factor_easily(next, t)) break;
          terms.push_back(std::move(t));
        }
        drop_unrecorded_tail(terms);
        if (static_cast<int>(terms.size()) < min_terms) continue;
        write_sequence(dir, terms);
        return;
      }
    }
  };
  std::atomic<int> next_file{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&] {
      for (int f = next_file++; f < files; f = next_file++) make(f);
    });
  for (std::thread& t : threads) t.join();
}

std::vector<int> write_slices(const fs::path& source, const std::string& start, const fs::path& dir,
                              std::vector<int> lengths, std::vector<std::pair<std::string, int>>& written) {
  const std::vector<Term> sequence = read_sequence(source, mpz_class(start));
  const int covered = static_cast<int>(sequence.size());
  // The longest have the fewest places to start, so they choose first; the
  // first place tried is spread over those there are.
  std::sort(lengths.rbegin(), lengths.rend());
  std::vector<bool> taken(sequence.size());
  std::vector<int> left;
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    const int length = lengths[k];
    const int places = covered - length + 1;
    int from = -1;
    for (std::size_t tried = 0; places > 0 && tried < static_cast<std::size_t>(places) && from < 0; ++tried) {
      const std::size_t at = (k * 7919 + tried) % static_cast<std::size_t>(places);
      if (!taken[at] && !fs::exists(dir / (sequence[at].n.get_str() + ".alq"))) from = static_cast<int>(at);
    }
    if (from < 0) {
      left.push_back(length);
      continue;
    }
    taken[static_cast<std::size_t>(from)] = true;
    std::vector<Term> slice(sequence.begin() + from, sequence.begin() + from + length);
    drop_unrecorded_tail(slice);
    if (slice.empty()) {
      left.push_back(length);
      continue;
    }
    write_sequence(dir, slice);
    written.emplace_back(slice[0].n.get_str(), static_cast<int>(slice.size()));
  }
  return left;
}

int write_cycle_file(const fs::path& dir, int member, int terms, const std::string& name) {
  std::vector<Term> walk;
  walk.reserve(static_cast<std::size_t>(terms));
  for (mpz_class n = member; static_cast<int>(walk.size()) < terms; n = next_term(walk.back())) {
    Term t;
    if (!factor_easily(n, t)) {
      std::fprintf(stderr, "a term of the sequence of %d has two prime factors above 65536\n", member);
      std::exit(1);
    }
    walk.push_back(std::move(t));
  }
  drop_unrecorded_tail(walk, Recorded::every_large_prime);
  write_sequence(dir, walk, name, Recorded::every_large_prime);
  return static_cast<int>(walk.size());
}

void write_short_sequences(const fs::path& dir, int last_start, int terms) {
  for (int start = 2; start <= last_start; ++start) {
    std::vector<Term> walk(1);
    factor_easily(start, walk[0]);
    while (static_cast<int>(walk.size()) < terms) {
      const mpz_class next = next_term(walk.back());
      Term t;
      if (next == 1 || !factor_easily(next, t)) break;
      walk.push_back(std::move(t));
    }
    write_sequence(dir, walk);
  }
}

}  // namespace bench
