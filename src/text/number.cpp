#include "text/number.h"

#include <cstring>

#include "audit/limits.h"

namespace text {

bool read_decimal(std::string_view digits, Number& n) {
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) first = digits.size() - 1;
  const std::string significant(digits.substr(first));
  if (significant.size() > audit::kMaxStartDigits) return false;
  arith::string_to_number(significant.c_str(), 10, n.w);
  return true;
}

std::string decimal(const arith::word* n) { return arith::number_to_string(n, 10); }

int compare(const Number& a, const Number& b) { return arith::UCMP(a.w, b.w); }

// FNV-1a over the limbs four at a time, then a final mix so that the low
// bits, which pick the slot, depend on every limb.
std::uint64_t hash_of(const arith::word* n) {
  const std::size_t words = 1 + static_cast<std::size_t>(arith::limb_count(n));
  std::uint64_t h = 0xcbf29ce484222325u;
  std::size_t i = 0;
  for (; i + 4 <= words; i += 4) {
    std::uint64_t chunk;
    std::memcpy(&chunk, n + i, sizeof chunk);
    h = (h ^ chunk) * 0x100000001b3u;
  }
  for (; i < words; ++i) h = (h ^ static_cast<arith::uint>(n[i])) * 0x100000001b3u;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdu;
  h ^= h >> 33;
  return h;
}

}  // namespace text
