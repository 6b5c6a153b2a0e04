// The in-memory image of one sequence file, in which the walk reads records
// in order, removes wrong ones and inserts missing ones before the file is
// written back whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arith.h"

namespace checker {

class SequenceImage {
 public:
  enum class Load { ok, cannot_open, too_large };
  // What `read` found at the read position.
  enum class Record {
    factor,     // a factor of at least 2 in normal form
    oversized,  // a factor of more than 49 limbs, larger than any term walked
    malformed,  // runs past the end, has no or a zero count, or is below 2
  };

  // Reads the file whole. A file of 32000 words or more is refused; its
  // contents are not kept.
  Load load(const std::string& path);
  // The image of file bytes, as `load` makes it.
  void assign(const std::string& bytes);

  // Whether a record starts at the read position, and its term tag.
  bool at_record() const { return next_ < words_.size(); }
  int tag() const;

  // Reads the record at the read position and moves past it. For `factor`
  // the value is written to `factor` (a big) in normal form, zero top limbs
  // dropped; otherwise `factor` is not touched. A record that runs past the
  // end of the image extends to the end.
  Record read(arith::word* factor);
  // Takes out the record just read; the read position is then where it stood.
  void remove();
  // Puts a one-limb record for `prime` of term index `term` at the read
  // position and moves past it.
  void insert(int term, arith::uint prime);

  // The file bytes of the image: its words, and the odd last byte of the
  // loaded file if it had one.
  std::string bytes() const;

  const std::vector<arith::uint>& words() const { return words_; }
  std::size_t next() const { return next_; }
  std::size_t actual() const { return words_.size(); }

 private:
  std::vector<arith::uint> words_;
  std::string trailing_;
  std::size_t next_ = 0;
  std::size_t last_start_ = 0;
};

}  // namespace checker
