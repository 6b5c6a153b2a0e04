#include "text/sequence_records.h"

#include <algorithm>

#include "audit/sequence_file.h"
#include "text/line_check.h"

namespace text {

namespace {

// The records of an open term: every factor the line lists above 256, and
// the primes from 257 to 65521 of the rest that it leaves out, which the
// audit would find by trial division and insert, a repair of a file just
// written.
void append_open_term_records(const TermLine& line, std::vector<arith::uint>& image) {
  const arith::word small_prime_bound[2] = {2, 256};
  for (const PrimePower& f : line.factors) {
    if (arith::UCMP(f.prime.get(), small_prime_bound) > 0) checker::append_record(image, line.index, f.prime.get());
  }
  arith::big product;
  arith::wide quotient;
  arith::big remainder;
  product_within(line.factors, line.term.get(), product);
  arith::udiv(line.term.get(), product, quotient, remainder);
  arith::big rest;
  arith::UMOV(quotient, rest);
  // Each divisor found is divided out whole, so every one found later is
  // prime: its prime factors are smaller and gone from the rest. Beyond 13
  // the multiples of the primes to 13, which cannot divide, are passed over
  // without a division of the rest.
  for (unsigned d = 2; d < 65536 && arith::UCMP(rest, arith::one) > 0; d += d == 2 ? 1 : 2) {
    if (d > 13 && (d % 3 == 0 || d % 5 == 0 || d % 7 == 0 || d % 11 == 0 || d % 13 == 0)) continue;
    const arith::uint w = static_cast<arith::uint>(d);
    if (arith::TDIV1(rest, w) != 0) continue;
    while (arith::TDIV1(rest, w) == 0) arith::UDIV1(rest, w);
    arith::word prime[2];
    arith::uint_to_number(w, prime);
    const bool listed = std::any_of(line.factors.begin(), line.factors.end(),
                                    [&](const PrimePower& f) { return arith::UCMP(f.prime.get(), prime) == 0; });
    if (d > 256 && !listed) checker::append_record(image, line.index, prime);
  }
}

}  // namespace

std::string sequence_records(const SequenceText& seq, std::size_t limit, std::vector<arith::uint>& image) {
  static FactorList list;
  int last_with_records = -1;
  for (std::size_t k = 0; k < seq.lines.size(); ++k) {
    const TermLine& line = seq.lines[k];
    const std::size_t before = image.size();
    if (seq.open && k + 1 == seq.lines.size()) {
      append_open_term_records(line, image);
    } else {
      to_factor_list(line, list);
      checker::append_term_records(image, line.index, list.p, list.alfa, list.count);
    }
    if (image.size() == before) continue;
    if (line.index - last_with_records > checker::kTermTagSpan)
      return "terms " + std::to_string(last_with_records + 1) + " to " + std::to_string(line.index - 1) +
             " need no record: more than " + std::to_string(checker::kTermTagSpan) +
             " terms in a row, which the term tags of the records cannot span";
    last_with_records = line.index;
  }
  if (2 * image.size() >= limit)
    return "the records take " + std::to_string(2 * image.size()) + " bytes, and seqaudit reads files below " +
           std::to_string(limit) + (limit == 2 * checker::kImageWords ? " (more with --no-size-limit)" : "");
  return "";
}

}  // namespace text
