/*
 * Reads and edits a sequence file's records in one forward pass. assign fills rest_; read copies
 * the record at unread_ to done_, where remove can cut it off again and insert appends new ones,
 * and words joins done_ to the unread part. Callers test at_record before tag or read, which index
 * rest_ unchecked.
 */
#include "audit/sequence_image.h"

#include "audit/sequence_file.h"
#include "host/file_reading.h"

namespace audit {

std::string too_large_text(const std::string& shown, std::size_t limit, const char* verb) {
  if (limit == 2 * kImageWords) return "buffer too small";
  return shown + " is " + std::to_string(limit >> 20) + " MiB or more, too large to " + verb;
}

SequenceImage::Load SequenceImage::load(const std::string& path, std::size_t limit) {
  return load(host::Directory::working(), path, limit);
}

SequenceImage::Load SequenceImage::load(const host::Directory& dir, const std::string& name, std::size_t limit) {
  std::string bytes;
  switch (host::read_regular_file(dir, name, limit, bytes)) {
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
  rest_ = image_words(bytes);
  // An odd last byte fills no word, so it is kept aside and bytes puts it back at the end.
  trailing_ = bytes.size() % 2 ? bytes.substr(bytes.size() - 1) : std::string();
  done_.clear();
  done_.reserve(rest_.size());
  unread_ = 0;
  last_length_ = 0;
}

int SequenceImage::tag() const { return header_tag(rest_[unread_]); }

SequenceImage::Record SequenceImage::read(arith::word* factor) {
  const std::size_t start = unread_;
  const Record record = read_at(factor);
  last_length_ = unread_ - start;
  done_.insert(done_.end(), rest_.begin() + static_cast<std::ptrdiff_t>(start),
               rest_.begin() + static_cast<std::ptrdiff_t>(unread_));
  return record;
}

// A zero limb count in the header means the next word holds it. With unread_ 10, a zero count and
// 60 in word 11, the limbs are words 12 to 71 and unread_ becomes 72.
SequenceImage::Record SequenceImage::read_at(arith::word* factor) {
  const std::size_t size = rest_.size();
  std::size_t first = unread_ + 1;
  std::size_t limbs = static_cast<std::size_t>(header_limbs(rest_[unread_]));
  if (limbs == 0) {
    if (first >= size) {
      unread_ = size;
      return Record::malformed;
    }
    limbs = rest_[first];
    ++first;
    if (limbs == 0) {
      unread_ = first;
      return Record::malformed;
    }
  }
  if (first + limbs > size) {
    unread_ = size;
    return Record::malformed;
  }
  unread_ = first + limbs;

  std::size_t used = limbs;
  while (used > 0 && rest_[first + used - 1] == 0) --used;
  // Judged after the zero top limbs are dropped: 60 limbs with 11 zero on top still fit in 49.
  if (used > static_cast<std::size_t>(arith::kBigLimbs)) return Record::oversized;
  if (used == 0 || (used == 1 && rest_[first] < 2)) return Record::malformed;
  // The length word counts two for each limb, so three limbs give 6.
  factor[0] = static_cast<arith::word>(2 * used);
  for (std::size_t i = 0; i < used; ++i) factor[1 + i] = static_cast<arith::word>(rest_[first + i]);
  return Record::factor;
}

// Zeroing the length makes a second call take nothing. After an insert the old length would cut
// the wrong words, so remove must come before it.
void SequenceImage::remove() {
  done_.resize(done_.size() - last_length_);
  last_length_ = 0;
}

void SequenceImage::insert(int term, arith::uint prime) {
  done_.push_back(record_header(term, 1));
  done_.push_back(prime);
}

std::vector<arith::uint> SequenceImage::words() const {
  std::vector<arith::uint> all = done_;
  all.insert(all.end(), rest_.begin() + static_cast<std::ptrdiff_t>(unread_), rest_.end());
  return all;
}

std::string SequenceImage::bytes() const { return image_bytes(words()) + trailing_; }

// The loaded words are never changed: reads copy them to the other part.
std::string SequenceImage::loaded_bytes() const { return image_bytes(rest_) + trailing_; }

}  // namespace audit
