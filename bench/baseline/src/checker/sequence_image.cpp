/*
 * Holds a sequence file as words and edits it through the cursor next_. Loading sets the cursor to
 * the first word; read steps over one record and remembers its start, so remove must follow that
 * read directly. Insert writes at the cursor.
 */
#include "checker/sequence_image.h"

#include "checker/sequence_file.h"
#include "host/files.h"

namespace checker {

SequenceImage::Load SequenceImage::load(const std::string& path) {
  std::string bytes;
  switch (host::read_regular_file(path, 2 * kImageWords, bytes)) {
    case host::ReadResult::cannot_open:
      return Load::cannot_open;
    case host::ReadResult::too_large:
      return Load::too_large;
    case host::ReadResult::ok:
      break;
  }
  assign(bytes);
  return Load::ok;
}

void SequenceImage::assign(const std::string& bytes) {
  words_ = image_words(bytes);
  // An odd last byte fits no word, so it is kept for bytes() to put back.
  trailing_ = bytes.size() % 2 ? bytes.substr(bytes.size() - 1) : std::string();
  next_ = 0;
  last_start_ = 0;
}

int SequenceImage::tag() const { return header_tag(words_[next_]); }

SequenceImage::Record SequenceImage::read(arith::word* factor) {
  const std::size_t size = words_.size();
  last_start_ = next_;
  std::size_t first = next_ + 1;
  std::size_t limbs = static_cast<std::size_t>(header_limbs(words_[next_]));
  if (limbs == 0) {
    if (first >= size) {
      next_ = size;
      return Record::malformed;
    }
    limbs = words_[first];
    ++first;
    if (limbs == 0) {
      next_ = first;
      return Record::malformed;
    }
  }
  // Header 0x0013 announces 3 limbs; with 2 words left, the record takes in the rest of the image.
  if (first + limbs > size) {
    next_ = size;
    return Record::malformed;
  }
  next_ = first + limbs;

  // High zero limbs are dropped: limbs 7, 0, 0 give factor {2, 7}.
  std::size_t used = limbs;
  while (used > 0 && words_[first + used - 1] == 0) --used;
  if (used > static_cast<std::size_t>(arith::kBigLimbs)) return Record::oversized;
  if (used == 0 || (used == 1 && words_[first] < 2)) return Record::malformed;
  factor[0] = static_cast<arith::word>(2 * used);
  for (std::size_t i = 0; i < used; ++i) factor[1 + i] = static_cast<arith::word>(words_[first + i]);
  return Record::factor;
}

void SequenceImage::remove() {
  words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(last_start_),
               words_.begin() + static_cast<std::ptrdiff_t>(next_));
  // The cursor now stands where the record after the removed one begins.
  next_ = last_start_;
}

void SequenceImage::insert(int term, arith::uint prime) {
  const arith::uint record[2] = {record_header(term, 1), prime};
  words_.insert(words_.begin() + static_cast<std::ptrdiff_t>(next_), record, record + 2);
  // Steps past the new record so that walk doesn't read it again.
  next_ += 2;
}

std::string SequenceImage::bytes() const { return image_bytes(words_) + trailing_; }

}  // namespace checker
