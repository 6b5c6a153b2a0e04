#include "text/number.h"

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

}  // namespace text
