// Test helpers for the audit: aliquot sequences and their factorisations
// computed with GMP, sequence files encoded by the tests' own writer, and a
// working directory in which the built program runs as a user runs it.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/factorisation.h"
#include "support/process.h"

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

// A working directory two levels below a fresh temporary directory, so that
// every directory the program searches for its prime table lies inside the
// temporary one. Holds a copy of the built prime table unless asked not to.
class Workdir {
 public:
  explicit Workdir(bool with_table = true);
  const std::string& path() const { return work_; }
  const std::string& root() const { return root_.path(); }
  // The directory that holds the working one.
  std::string parent() const { return root_ / "a/b"; }
  std::string operator/(const std::string& name) const { return work_ + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const;
  std::string get(const std::string& name) const;
  bool has(const std::string& name) const;
  // Names in the working directory, sorted.
  std::vector<std::string> names() const;
  testsupport::RunResult run(testsupport::RunOptions options = {}) const;
  // A copy of the built program in a folder of its own below the temporary
  // directory: out of reach of the table beside the built program, and
  // runnable by an unprivileged user wherever the build tree lies.
  std::string own_program() const;
  testsupport::RunResult run_program(const std::string& program, testsupport::RunOptions options = {}) const;

 private:
  testsupport::TempDir root_;
  std::string work_;
};

// The bytes of the built prime table.
std::string prime_table_bytes();

}  // namespace audittest
