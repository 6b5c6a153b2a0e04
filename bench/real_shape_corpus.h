// A collection with the lengths of a real one: the sequences people keep run
// to a median of some 1,300 terms, a tenth of them past 2,800, and a few
// past 10,000. Made once and kept, as the other corpora are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// How many terms each of `files` files covers: a log-normal spread with the
// given median and the 90th percentile at 2,800/1,300 of it, and the longest
// `files`/300 (at least one) at 10,000/1,300 to 12,560/1,300 of it instead.
// The same lengths every time, ascending.
std::vector<int> real_shape_lengths(long files, long median);

// The file the collection keeps beside its sequence files: one line per
// file, its name, the terms it covers and how it was made ("seqgen" or
// "cycle").
inline constexpr const char* kLengthsFile = "lengths.txt";

struct LengthEntry {
  std::string name;
  int terms = 0;
  bool cycle = false;
};

std::vector<LengthEntry> read_lengths(const std::filesystem::path& collection);

// The collection of `files` files of real_shape_lengths(files, median) in
// `data_dir` (made there on the first call, with `seqgen` and the prime table
// `prime_table`, and kept): each file as long as some sequence that seqgen
// reached with a few seconds of factoring per term covers, sequences of their
// own that begin at the terms of one of those; each longer one the sociable
// cycle of 14316 (28 terms of up to six digits) walked for its length.
std::filesystem::path make_real_shape_collection(const std::filesystem::path& data_dir, const std::string& seqgen,
                                                 const std::filesystem::path& prime_table, long files, long median);

}  // namespace bench
