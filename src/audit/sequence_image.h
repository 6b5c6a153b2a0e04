// The in-memory image of one sequence file, in which the walk reads records
// in order, removes wrong ones and inserts missing ones before the file is
// written back whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arith.h"
#include "audit/sequence_file.h"
#include "host/directory.h"

namespace audit {

// Why a file was refused for its size (Load::too_large), for the message
// "Error: " and this: "buffer too small" at the limit of the file format,
// "NAME is N MiB or more, too large to VERB" at a limit lifted above it.
// NAME is the file's name as shown.
std::string too_large_text(const std::string& shown, std::size_t limit, const char* verb);

class SequenceImage {
 public:
  enum class Load { ok, cannot_open, too_large };
  // What `read` found at the read position.
  enum class Record {
    factor,     // a factor of at least 2 in normal form
    oversized,  // a factor of more than 49 limbs, larger than any term walked
    malformed,  // runs past the end, has no or a zero count, or is below 2
  };

  // Reads the file whole. A file of `limit` bytes or more (by default 32000
  // words) is refused; its contents are not kept.
  Load load(const std::string& path, std::size_t limit = 2 * kImageWords);
  // The same for the file `name` of the directory `dir`.
  Load load(const host::Directory& dir, const std::string& name, std::size_t limit = 2 * kImageWords);
  // The image of file bytes, as `load` makes it.
  void assign(const std::string& bytes);

  // Whether a record starts at the read position, and its term tag.
  bool at_record() const { return unread_ < rest_.size(); }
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
  // The file bytes as they were loaded, whatever was removed or inserted
  // since.
  std::string loaded_bytes() const;

  std::vector<arith::uint> words() const;
  std::size_t next() const { return done_.size(); }
  std::size_t actual() const { return done_.size() + rest_.size() - unread_; }

 private:
  // The image is kept in two parts split at the read position: the words
  // before it, where records read are appended and the one just read may be
  // taken off again, and the loaded words, of which those from `unread_` on
  // come after it. So every removal and insertion costs the same, however
  // long the file: a file of many repairs is walked in time linear in its
  // length.
  Record read_at(arith::word* factor);

  std::vector<arith::uint> done_;
  std::vector<arith::uint> rest_;
  std::size_t unread_ = 0;
  std::size_t last_length_ = 0;  // words of the record just read
  std::string trailing_;
};

}  // namespace audit
