/*
 * Turns factors into the words of sequence-file records, and words into bytes and back. For one
 * term, append_term_records selects and sorts the factors, then passes each to append_record.
 * Records only go on the end, so terms must be added in walk order.
 */
#include "audit/sequence_file.h"

#include <utility>

namespace audit {

void append_record(std::vector<arith::uint>& image, int term, const arith::word* factor) {
  const int limbs = arith::limb_count(factor);
  if (limbs <= kMaxOrdinaryLimbs) {
    image.push_back(record_header(term, limbs));
  } else {
    // Length 0 marks the extended form: 16 limbs at term 5 give 0x50, then 16, then the limbs.
    image.push_back(record_header(term, 0));
    image.push_back(static_cast<arith::uint>(limbs));
  }
  for (int i = 1; i <= limbs; ++i) image.push_back(static_cast<arith::uint>(factor[i]));
}

void append_term_records(std::vector<arith::uint>& image, int term, const arith::big* p, const int* alfa,
                         int count) {
  int largest = 0;
  for (int i = 1; i < count; ++i) {
    if (arith::UCMP(p[i], p[largest]) > 0) largest = i;
  }
  const arith::word above[2] = {2, 256};
  std::vector<int> stored;
  for (int i = 0; i < count; ++i) {
    if (arith::UCMP(p[i], above) <= 0) continue;
    // For 2 * 257 * 263 only 257 is stored; for 257^2 the exponent keeps 257, as a single record.
    if (i == largest && alfa[i] == 1) continue;
    stored.push_back(i);
  }
  // Insertion sort on indices, so p and alfa keep their shared order.
  for (std::size_t a = 1; a < stored.size(); ++a) {
    for (std::size_t b = a; b > 0 && arith::UCMP(p[stored[b - 1]], p[stored[b]]) > 0; --b) {
      std::swap(stored[b - 1], stored[b]);
    }
  }
  for (int i : stored) append_record(image, term, p[i]);
}

std::string image_bytes(const std::vector<arith::uint>& image) {
  std::string bytes;
  bytes.reserve(2 * image.size());
  for (arith::uint w : image) {
    bytes.push_back(static_cast<char>(w & 0xFF));
    bytes.push_back(static_cast<char>(w >> 8));
  }
  return bytes;
}

std::vector<arith::uint> image_words(const std::string& bytes) {
  // Halving rounds down: 5 bytes give 2 words, and 2 * i + 1 stays in range.
  std::vector<arith::uint> words(bytes.size() / 2);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<arith::uint>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return words;
}

}  // namespace audit
