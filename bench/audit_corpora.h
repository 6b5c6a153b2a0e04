// Directories of sequence files for the audit benchmarks that seqgen cannot
// make, written from factorisations found with GMP: sequences whose terms
// have 100 to 230 digits, every sequence from 2 to 5,000 over a few terms,
// sequences that begin at the terms of a long one seqgen made, and a
// sociable cycle walked for thousands of terms. Every file but the cycle's
// holds what seqgen would write for its terms (each distinct prime factor
// above 256, the largest left out when it occurs only once), and every one
// is checked as it is written, so an audit of it finds nothing to repair.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Writes `files` sequences with terms of 100 to 230 digits into `dir`. Each
// start number is a product of random primes with the sizes of the prime
// factors of a random integer; the sequence is followed while each next term
// factors into primes below 65536 and one probable prime (checked by
// multiplying back and by a strong probable-prime test), and kept when at
// least `min_terms` terms of it are known. The same files every time.
void write_deep_sequences(const std::filesystem::path& dir, int files, int min_terms, int max_terms);

// Writes into `dir` sequences that begin at terms of the sequence held by
// `source`, a file seqgen wrote for `start`: for each of `lengths`, as many
// terms from some term on, as the file named after that term (its last terms
// without records left out, as far as the audit would not walk them). Each
// starts at a term of its own. `written` gains the name and the terms of each
// file; the lengths that found no place (longer than the source, or no term
// left to start at) are returned.
std::vector<int> write_slices(const std::filesystem::path& source, const std::string& start,
                              const std::filesystem::path& dir, std::vector<int> lengths,
                              std::vector<std::pair<std::string, int>>& written);

// Writes into `dir`, as `name`.alq, `terms` terms of the sequence of
// `member` (a member of a sociable cycle, or any start whose terms have at
// most one prime factor above 65536) with a record for every prime factor
// above 256, the largest included: the terms of a cycle seldom have more than
// one, and seqgen would store none of them. Returns the terms written, as far
// as the last with a record.
int write_cycle_file(const std::filesystem::path& dir, int member, int terms, const std::string& name);

// Writes the sequences of 2 .. `last_start` into `dir`, each over at most
// `terms` terms: fewer where it reaches 1, or where a term has more than
// one prime factor above 65536.
void write_short_sequences(const std::filesystem::path& dir, int last_start, int terms);

}  // namespace bench
