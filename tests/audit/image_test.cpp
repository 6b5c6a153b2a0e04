// The sequence-file image: reading records of both forms, judging malformed
// ones, removal and insertion, and the bytes written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/sequence_file.h"
#include "audit/sequence_image.h"
#include "support/numbers.h"
#include "support/sequence_oracle.h"

namespace {

using audit::SequenceImage;
using audittest::extended;
using audittest::header;
using audittest::ordinary;
using audittest::Words;
using audittest::word_bytes;
using Record = SequenceImage::Record;

// `tail` is raw bytes put after the words, which allows an image of odd length.
SequenceImage image_of(const Words& words, const std::string& tail = "") {
  SequenceImage image;
  image.assign(word_bytes(words) + tail);
  return image;
}

Words cat(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The next prime above 2^bits, so it has bits + 1 bits. With limbs of 16 bits, 239 just fills 15
// limbs, 250 needs 16 and 780 needs 49.
mpz_class big_prime(int bits) {
  mpz_class p = mpz_class(1) << bits;
  mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
  return p;
}

// The record under test stands at the start of the image, so `next` is also the number of words
// that it takes up and that removal must cut out.
struct ReadCase {
  const char* what;
  Words words;          // the image; the record under test is the first
  Record expected;
  mpz_class value;      // the factor read, for Record::factor
  std::size_t next;     // the read position afterwards
};

TEST(SequenceImage, ReadsAndJudgesEachKindOfRecord) {
  const mpz_class p = big_prime(250);  // 16 limbs: only the extended form holds it
  // A valid second record behind the first shows that a read stops where its own record ends.
  const Words after = ordinary(0, 263);
  // The last number is the header plus the limbs, and one more for the count word of the extended
  // form: 1 + 15 = 16 for fifteen limbs, 2 + 16 = 18 for the extended prime, and 2 + 51 = 53 for
  // 2^800. Zero top limbs count as well: 65537 has two limbs, and with three zeros and the header
  // it takes 6 words.
  const ReadCase cases[] = {
      {"one limb", cat({ordinary(0, 263), after}), Record::factor, 263, 2},
      {"fifteen limbs", cat({ordinary(0, big_prime(239)), after}), Record::factor, big_prime(239), 16},
      {"zero top limbs dropped", cat({ordinary(0, 65537, 3), after}), Record::factor, 65537, 6},
      {"extended", cat({extended(0, p), after}), Record::factor, p, 18},
      {"extended with few limbs", cat({extended(0, 1009), after}), Record::factor, 1009, 3},
      {"extended, zero top limbs", cat({extended(0, p, 40), after}), Record::factor, p, 58},
      {"extended beyond a term", cat({extended(0, mpz_class(1) << 800), after}), Record::oversized, 0, 53},
      {"value 1", cat({ordinary(0, 1), after}), Record::malformed, 0, 2},
      {"value 0 in two limbs", cat({ordinary(0, 0, 1), after}), Record::malformed, 0, 3},
      {"value 1 with zero top limbs", cat({ordinary(0, 1, 2), after}), Record::malformed, 0, 4},
      {"extended count 0", cat({Words{header(0, 0), 0}, after}), Record::malformed, 0, 2},
      {"limbs past the end", Words{header(0, 5), 1, 2}, Record::malformed, 0, 3},
      {"extended count missing", Words{header(0, 0)}, Record::malformed, 0, 1},
      {"extended limbs past the end", Words{header(0, 0), 20, 1, 2, 3}, Record::malformed, 0, 5},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    SequenceImage image = image_of(c.words);
    testsupport::Exact factor(arith::kBigWords);
    ASSERT_TRUE(image.at_record());
    // The expected kind is asserted before anything else, because the factor is compared only when
    // one was read.
    ASSERT_EQ(image.read(factor), c.expected);
    EXPECT_EQ(image.next(), c.next);
    if (c.expected == Record::factor) {
      EXPECT_TRUE(testsupport::normal(factor)) << testsupport::words(factor);
      EXPECT_EQ(testsupport::to_mpz(factor), c.value);
    }
    // Whatever was read, removing it leaves exactly the words around it.
    image.remove();
    // For a record cut off by the end of the image, `next` is the whole length and nothing must be
    // left.
    Words rest(c.words.begin() + static_cast<std::ptrdiff_t>(c.next), c.words.end());
    EXPECT_EQ(image.words(), rest);
    // Removal puts the read position back to where the record began.
    EXPECT_EQ(image.next(), 0u);
  }
}

TEST(SequenceImage, TermTagIsTheTermIndexModulo4096) {
  // The values lie on both sides of the wrap: 4095 stays, 4096 gives 0, 4100 gives 4 and 40000
  // gives 3136.
  for (int term : {0, 3, 4095, 4096, 4100, 32767, 40000}) {
    SequenceImage image = image_of(ordinary(term, 263));
    EXPECT_EQ(image.tag(), term % 4096) << term;
  }
}

TEST(SequenceImage, RemoveAndInsertKeepEveryOtherWordInOrder) {
  // 65537 needs two limbs, so the record removed from the middle is longer than its neighbours and
  // a wrong length would show.
  const Words a = ordinary(2, 263), b = ordinary(3, 65537), c = ordinary(4, 1009);
  SequenceImage image = image_of(cat({a, b, c}));
  testsupport::Exact factor(arith::kBigWords);
  ASSERT_EQ(image.read(factor), Record::factor);  // a
  ASSERT_EQ(image.read(factor), Record::factor);  // b
  image.remove();
  EXPECT_EQ(image.words(), cat({a, c}));
  EXPECT_EQ(image.next(), a.size());

  image.insert(3, 257);  // between a and c: the header of term 3, limb 257
  // The header holds the term in its upper 12 bits and the limb count in the lower 4: term 3 with
  // one limb is 0x0031, and 257 is 0x0101.
  EXPECT_EQ(image.words(), cat({a, Words{0x0031, 0x0101}, c}));
  // Insertion moves the read position past the new record, so the next read does not return it.
  EXPECT_EQ(image.next(), a.size() + 2);
  ASSERT_EQ(image.tag(), 4);  // c is next, untouched

  ASSERT_EQ(image.read(factor), Record::factor);
  image.remove();  // the last record: the read position is the end
  EXPECT_EQ(image.next(), image.actual());
  image.insert(4, 263);  // at the end: appended
  EXPECT_EQ(image.words(), cat({a, Words{0x0031, 0x0101}, ordinary(4, 263)}));
  EXPECT_FALSE(image.at_record());
}

TEST(SequenceImage, EmptyImageGrowsByInsertion) {
  SequenceImage image = image_of({});
  EXPECT_FALSE(image.at_record());
  image.insert(0, 263);
  image.insert(0, 1009);
  // Words are stored low byte first: header 0x0001 as 01 00, 263 = 0x0107 as 07 01, 1009 = 0x03F1
  // as F1 03. The length 8 is given because the literal contains zero bytes, at which the string
  // would otherwise end.
  EXPECT_EQ(image.bytes(), std::string("\x01\x00\x07\x01\x01\x00\xF1\x03", 8));
}

TEST(SequenceImage, OddLastByteIsNotAWordButIsWrittenBack) {
  SequenceImage image = image_of(ordinary(0, 263), "\x7F");
  // Five bytes hold two words; the fifth is kept apart from them.
  EXPECT_EQ(image.actual(), 2u);
  testsupport::Exact factor(arith::kBigWords);
  ASSERT_EQ(image.read(factor), Record::factor);
  image.remove();
  // With the only record gone, the odd byte is all that is written.
  EXPECT_EQ(image.bytes(), "\x7F");
}

TEST(SequenceImage, LoadRefusesFilesOf32000WordsOrMore) {
  audittest::Workdir dir(false);
  struct Size {
    std::size_t bytes;
    SequenceImage::Load expected;
    std::size_t words;
  };
  // The limit is tested from both sides: 63998 bytes are 31999 words, 63999 are as many words and
  // an odd byte, and 64000 make 32000 words and are refused.
  for (Size s : {Size{0, SequenceImage::Load::ok, 0}, Size{63998, SequenceImage::Load::ok, 31999},
                 Size{63999, SequenceImage::Load::ok, 31999}, Size{64000, SequenceImage::Load::too_large, 0},
                 Size{70001, SequenceImage::Load::too_large, 0}}) {
    SCOPED_TRACE(s.bytes);
    std::string bytes(s.bytes, '\x10');
    dir.put("7.alq", bytes);
    SequenceImage image;
    ASSERT_EQ(image.load(dir / "7.alq"), s.expected);
    // After a refusal only the result is checked, not what the image then holds.
    if (s.expected != SequenceImage::Load::ok) continue;
    EXPECT_EQ(image.actual(), s.words);
    EXPECT_EQ(image.bytes(), bytes);
  }
  SequenceImage image;
  EXPECT_EQ(image.load(dir / "missing.alq"), SequenceImage::Load::cannot_open);
}

TEST(SequenceFile, AppendRecordChoosesTheFormByLimbCount) {
  struct Case {
    mpz_class f;
    Words expected;
  };
  const mpz_class p15 = big_prime(239), p16 = big_prime(250), p49 = big_prime(780);
  // 15 limbs are the most that the ordinary form holds and 16 the first that need the extended
  // one, so these two primes stand on either side of the choice.
  for (const Case& c : {Case{263, ordinary(5, 263)}, Case{p15, ordinary(5, p15)}, Case{p16, extended(5, p16)},
                        Case{p49, extended(5, p49)}}) {
    testsupport::Exact f = testsupport::Exact::of(c.f);
    // A word already in the image shows that the record is added behind it and leaves it
    // unchanged.
    std::vector<arith::uint> image{0xABCD};
    // Term 4101 has to give the same records as term 5, since the tag wraps at 4096.
    audit::append_record(image, 4096 + 5, f);
    Words expected{0xABCD};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(image, expected) << c.f.get_str();
    EXPECT_EQ(audit::image_bytes(image), word_bytes(expected));
  }
}

}  // namespace
