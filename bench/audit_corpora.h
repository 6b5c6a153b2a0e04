// Directories of sequence files for the audit benchmark that seqgen cannot
// make, written from factorisations found with GMP: sequences whose terms
// have 100 to 230 digits, and every sequence from 2 to 5,000 over a few
// terms. Every file holds what seqgen would write for its terms (each
// distinct prime factor above 256, the largest left out when it occurs only
// once), so an audit of it finds nothing to repair.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

// Writes `files` sequences with terms of 100 to 230 digits into `dir`. Each
// start number is a product of random primes with the sizes of the prime
// factors of a random integer; the sequence is followed while each next term
// factors into primes below 65536 and one probable prime (checked by
// multiplying back and by a strong probable-prime test), and kept when at
// least `min_terms` terms of it are known. The same files every time.
void write_deep_sequences(const std::filesystem::path& dir, int files, int min_terms, int max_terms);

// Writes the sequences of 2 .. `last_start` into `dir`, each over at most
// `terms` terms: fewer where it reaches 1, or where a term has more than
// one prime factor above 65536.
void write_short_sequences(const std::filesystem::path& dir, int last_start, int terms);

}  // namespace bench
