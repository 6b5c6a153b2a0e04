// Test helpers for the audit: aliquot sequences and their factorisations
// computed with GMP, sequence files encoded by the tests' own writer, and the
// working directory in which the built program runs as a user runs it.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/factorisation.h"
#include "support/workdir.h"

namespace audittest {

using Words = std::vector<std::uint16_t>;

mpz_class sigma_minus_n(const mpz_class& n);

// Terms 0 .. count-1 of the aliquot sequence of `start`.
std::vector<mpz_class> aliquot_terms(const mpz_class& start, int count);

// Limbs of v, least significant first (at least one).
Words limbs(const mpz_class& v);

std::uint16_t header(int term, int limb_count);
// An ordinary record (1 to 15 limbs) of f for `term`; `pad` zero top limbs
// are added after the value's own limbs.
Words ordinary(int term, const mpz_class& f, int pad = 0);
// An extended record: header with limb count 0, the count, the limbs.
Words extended(int term, const mpz_class& f, int pad = 0);

// A sequence file as its records, grouped by term in term order.
using Records = std::map<int, std::vector<Words>>;

// The file a careful factoring tool writes for the first `terms` terms of
// `start`: for every term a record of each distinct prime above 256 in
// ascending order, except the largest prime when its exponent is 1.
Records stored_records(const mpz_class& start, int terms);

std::string file_bytes(const Records& records);

// The files of the real sequences 2000 to 2100 (up to 150 terms, computed
// with PARI/GP and kept in the repository), as stored_records lays them
// out, by start number.
const std::map<std::string, Records>& real_sequences();
std::string word_bytes(const Words& words);

using testsupport::prime_table_bytes;
using testsupport::Workdir;

}  // namespace audittest
