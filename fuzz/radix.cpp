// Fuzz target: reading numbers from arbitrary text in every base.
//
// Input: byte 0 picks the base (2 to 36), the rest is the text (up to its
// first NUL). string_to_number must give the text's value modulo 2^784 in
// normal form, signed only when the text begins with "-" and the value is not
// zero, with one message for every character that is no digit of the base;
// number_to_string must give back a text that reads as the same number.
// scan_number, walked over the same text from position 0 to its end, must
// deliver each run of decimal digits in turn with its value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arith.h"
#include "fuzz_support.h"

namespace {

using arith::uint;
using arith::word;
using fuzzsupport::require;

const std::string kIllegal = "   *** Illegal digit set to 0\n";

fuzzsupport::CapturedOutput* output = nullptr;

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

// The value of digits in `base` modulo 2^784, illegal digits counting as 0,
// by Horner's rule over 49 limbs; also counts the illegal ones.
std::vector<uint> reference_value(const char* text, std::size_t length, int base, int& illegal) {
  std::vector<uint> limbs(arith::kBigLimbs, 0);
  illegal = 0;
  for (std::size_t i = 0; i < length; ++i) {
    int d = digit_value(text[i]);
    if (d >= base) {
      d = 0;
      ++illegal;
    }
    std::uint32_t carry = static_cast<std::uint32_t>(d);
    for (uint& limb : limbs) {
      std::uint32_t t = static_cast<std::uint32_t>(limb) * static_cast<std::uint32_t>(base) + carry;
      limb = static_cast<uint>(t & 0xFFFF);
      carry = t >> 16;
    }
  }
  return limbs;
}

bool is_normal(const word* x) {
  const int limbs = arith::limb_count(x);
  if (limbs < 1 || limbs > arith::kBigLimbs || (static_cast<uint>(x[0]) & 1)) return false;
  if (limbs == 1) return x[1] != 0 || !arith::negative(x);
  return x[limbs] != 0;
}

bool same_value(const word* x, const std::vector<uint>& limbs) {
  const int n = arith::limb_count(x);
  for (int i = 0; i < arith::kBigLimbs; ++i) {
    uint mine = i < n ? static_cast<uint>(x[1 + i]) : 0;
    if (mine != limbs[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

std::size_t count_of(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

void check_string_to_number(const char* text, int base) {
  output->clear();
  arith::big x;
  arith::string_to_number(text, base, x);
  const std::string said = output->text();

  const bool minus = text[0] == '-';
  const char* digits = text + (minus ? 1 : 0);
  int illegal = 0;
  std::vector<uint> expected = reference_value(digits, std::strlen(digits), base, illegal);
  require(is_normal(x), "result not in normal form");
  require(same_value(x, expected), "wrong value");
  require(arith::negative(x) == (minus && !arith::is_zero(x) ? 1 : 0), "wrong sign");
  require(said.size() == kIllegal.size() * static_cast<std::size_t>(illegal) &&
              count_of(said, kIllegal) == static_cast<std::size_t>(illegal),
          "illegal-digit messages");

  for (int b : {base, 10, 16, 2}) {
    const std::string back = arith::number_to_string(x, b);
    // A text too long for the library's buffer comes back empty: only in
    // the small bases.
    if (back.empty()) {
      require(b <= 8, "empty text in base " + std::to_string(b));
      continue;
    }
    arith::big y;
    output->clear();
    arith::string_to_number(back.c_str(), b, y);
    require(output->text().empty(), "number_to_string wrote an illegal digit");
    require(arith::scmp(x, y) == 0, "text does not read back in base " + std::to_string(b));
  }
}

void check_scan_number(const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  int position = 0;
  int eos = 0;
  // Every call but the last moves past at least one digit.
  for (int calls = 0; calls <= length + 1; ++calls) {
    int from = position;
    int b = from;
    while (b < length && (text[b] < '0' || text[b] > '9')) ++b;
    int s = b;
    while (s < length && text[s] >= '0' && text[s] <= '9') ++s;

    arith::big value;
    output->clear();
    arith::scan_number(text, value, &position, &eos);
    require(output->text().empty(), "scan_number printed");
    require(position == s, "scan_number stops at the wrong position");
    require(is_normal(value) && !arith::negative(value), "scan_number value form");
    if (b == length) {
      require(eos == 1 && arith::is_zero(value), "end of text not reported");
      return;
    }
    int illegal = 0;
    require(eos == 0 && same_value(value, reference_value(text + b, static_cast<std::size_t>(s - b), 10, illegal)),
            "scan_number value");
  }
  fuzzsupport::finding("scan_number never reports the end");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::enter_private_directory(argc, argv);
  static fuzzsupport::CapturedOutput captured;
  output = &captured;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int base = 2 + data[0] % 35;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  check_string_to_number(text.c_str(), base);
  check_scan_number(text.c_str());
  return 0;
}
