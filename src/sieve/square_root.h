// From the dependencies to factors: each dependency is a set of relations
// whose product is a square on both sides, X^2 = Z^2 mod n, and gcd(X - Z, n)
// a divisor of n, proper about half the time.
#pragma once

#include <cstdint>
#include <vector>

#include "arith.h"
#include "sieve/factor_base.h"
#include "sieve/relations.h"

namespace arith::sieve {

struct Part {
  big value;
};

// The parts of n (product n, each above 1) that the dependencies give: n
// alone when none was proper. rows are the combinations of relations the
// matrix was made of, dependencies its null vectors (bit k of entry i:
// row i belongs to dependency k).
std::vector<Part> split_by_dependencies(const word* n, const FactorBase& fb, const Relations& relations,
                                        const std::vector<std::vector<std::uint32_t>>& rows,
                                        const std::vector<std::uint64_t>& dependencies);

}  // namespace arith::sieve
