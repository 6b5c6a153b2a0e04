/*
 * Tests a line's factors against its term and derives from them the part left over, the next term
 * and the library's factor list. check_line establishes that the primes ascend and that their
 * product divides the term; settle_rest, unfactored_digits and next_term take that for granted and
 * do not test it again. A rest that proves prime becomes an ordinary factor through add_factor,
 * whether it was written on the line or left over in settle_rest.
 */
#include "text/line_check.h"

#include "audit/limits.h"

namespace text {

namespace {

bool is_prime(const arith::word* p) { return arith::is_prime(p) == 1; }

// product = product * f^e as long as it stays at most `bound`; false as soon
// as it would exceed it.
bool multiply_within(arith::word* product, const PrimePower& f, const arith::word* bound) {
  // A product of two numbers can outgrow a big, so it is formed in a wide and copied back only
  // once it is known not to exceed the bound. With bound 100, 3^5 stops after 3, 9, 27 and 81,
  // because 243 is over.
  arith::wide t;
  for (int i = 0; i < f.exponent; ++i) {
    arith::UMUL(product, f.prime.get(), t);
    if (arith::UCMP(t, bound) > 0) return false;
    arith::UMOV(t, product);
  }
  return true;
}

// Adds p^e to the ascending factors of `line`: a prime already there divides
// the term once more.
void add_factor(TermLine& line, const arith::word* p, int e) {
  auto at = line.factors.begin();
  while (at != line.factors.end() && arith::UCMP(at->prime.get(), p) < 0) ++at;
  if (at != line.factors.end() && arith::UCMP(at->prime.get(), p) == 0) {
    at->exponent += e;
    return;
  }
  PrimePower f;
  arith::UMOV(p, f.prime.get());
  f.exponent = e;
  line.factors.insert(at, f);
}

// What is left of the term when the factors of the line are divided out.
void rest_of(const TermLine& line, arith::word* rest) {
  arith::big product;
  arith::wide q;
  arith::big r;
  // The result can be ignored because the factors must already divide the term: the product cannot
  // pass it, and the remainder r is 0.
  product_within(line.factors, line.term.get(), product);
  arith::udiv(line.term.get(), product, q, r);
  arith::UMOV(q, rest);
}

// The rest of the term, `rest`, against the token that stands for it.
std::string take_written_rest(TermLine& line, const arith::word* rest, bool may_be_open, LineEnd& end) {
  const WrittenRest& written = line.rest;
  const std::string not_rest = written.token + " is not the rest of the term: ";
  if (arith::UCMP(rest, arith::one) == 0) return not_rest + "the other factors make the whole term";
  // The digit count is compared before the primality test, which costs far more.
  const std::size_t digits = decimal(rest).size();
  if (digits != static_cast<std::size_t>(written.digits))
    return not_rest + "it has " + std::to_string(digits) + " digits";
  const bool prime = is_prime(rest);
  if (written.kind == WrittenRest::Kind::composite) {
    if (prime) return not_rest + "it is a probable prime";
    if (!may_be_open) return written.token + " is not factored, and only the last line may be open";
    end = LineEnd::open;
    return "";
  }
  if (!prime) return not_rest + "it is composite";
  // The rest may be a prime the line already names: 49 written as 7 and a one-digit prime rest
  // becomes 7^2, not a second 7.
  add_factor(line, rest, 1);
  line.rest = WrittenRest{};
  end = LineEnd::complete;
  return "";
}

}  // namespace

bool product_within(const std::vector<PrimePower>& factors, const arith::word* bound, arith::word* product) {
  arith::UMOV(arith::one, product);
  for (const PrimePower& f : factors) {
    if (!multiply_within(product, f, bound)) return false;
  }
  return true;
}

int unfactored_digits(const TermLine& line) {
  arith::big known;
  product_within(line.factors, line.term.get(), known);
  // A complete line would otherwise leave 1, which counts as one digit. For 220 with 2^2 * 5
  // known, 220 / 20 = 11 gives 2.
  if (arith::UCMP(known, line.term.get()) == 0) return 0;
  arith::wide rest;
  arith::big r;
  arith::udiv(line.term.get(), known, rest, r);
  return static_cast<int>(decimal(rest).size());
}

std::string check_line(TermLine& line, bool may_be_open, LineEnd& end) {
  const arith::word* term = line.term.get();
  if (arith::UCMP(term, arith::two) < 0) return "term below 2";
  if (audit::term_too_large(term)) return "term of 2^780 or more";
  arith::big product;
  for (std::size_t i = 0; i < line.factors.size(); ++i) {
    const PrimePower& f = line.factors[i];
    const std::string which = "factor " + decimal(f.prime.get());
    if (arith::UCMP(f.prime.get(), arith::two) < 0) return which + " is below 2";
    // Strictly ascending, so a prime written twice is refused too; its power belongs in the
    // exponent.
    if (i > 0 && arith::UCMP(line.factors[i - 1].prime.get(), f.prime.get()) >= 0)
      return which + " is not above the factor before it";
    if (!is_prime(f.prime.get())) return which + " is not prime";
  }
  if (!product_within(line.factors, term, product)) return "the factors multiply to more than the term";
  if (line.rest.kind != WrittenRest::Kind::none) {
    arith::wide q;
    arith::big r;
    arith::udiv(term, product, q, r);
    if (!arith::is_zero(r)) return "the factors' product does not divide the term";
    arith::big rest;
    arith::UMOV(q, rest);
    return take_written_rest(line, rest, may_be_open, end);
  }
  if (arith::UCMP(product, term) == 0) {
    end = LineEnd::complete;
    return "";
  }
  if (!may_be_open) return "the factors multiply to less than the term (only the last line may be open)";
  arith::wide q;
  arith::big r;
  arith::udiv(term, product, q, r);
  if (!arith::is_zero(r)) return "the factors' product does not divide the term";
  end = LineEnd::open;
  return "";
}

bool settle_rest(TermLine& line) {
  line.rest = WrittenRest{};
  arith::big rest;
  rest_of(line, rest);
  // For 360 with 2 * 3 known the rest is 60: 2 goes out twice, 3 and 5 once, and add_factor raises
  // the exponents to give 2^3 * 3^2 * 5.
  for (int i = 0; i < arith::kPrimeCount && arith::UCMP(rest, arith::one) > 0; ++i) {
    const arith::uint p = arith::pt[i];
    if (arith::TDIV1(rest, p) != 0) continue;
    int e = 0;
    while (arith::TDIV1(rest, p) == 0) {
      arith::UDIV1(rest, p);
      ++e;
    }
    arith::word prime[2];
    arith::uint_to_number(p, prime);
    add_factor(line, prime, e);
  }
  if (arith::UCMP(rest, arith::one) == 0) return true;
  if (is_prime(rest)) {
    add_factor(line, rest, 1);
    return true;
  }
  line.rest.kind = WrittenRest::Kind::composite;
  line.rest.digits = static_cast<int>(decimal(rest).size());
  line.rest.token = std::string("C").append(std::to_string(line.rest.digits));
  return false;
}

void to_factor_list(const TermLine& line, FactorList& list) {
  // next_term hands in the same list again for each line, so the count restarts here; entries
  // beyond it are left from earlier lines.
  list.count = 0;
  for (const PrimePower& f : line.factors) {
    arith::UMOV(f.prime.get(), list.p[list.count]);
    list.alfa[list.count] = f.exponent;
    ++list.count;
  }
}

Number next_term(const TermLine& line) {
  // 15 KB, kept off the small stacks of worker threads; one a thread, so
  // that texts are checked on several threads at once.
  thread_local FactorList list;
  to_factor_list(line, list);
  Number next;
  // For 220 = 2^2 * 5 * 11 this is 7 * 6 * 12 - 220 = 284.
  arith::sumdiv(line.term.get(), list.p, list.alfa, &list.count, next.get());
  return next;
}

}  // namespace text
