// Montgomery's block Lanczos over GF(2) ("A block Lanczos algorithm for
// finding dependencies over GF(2)", Eurocrypt 1995), on blocks of 64 vectors:
// for a matrix M with a row per relation, vectors x with x^T M = 0, found as
// null vectors of the symmetric M M^T from a random start.
#pragma once

#include <cstdint>
#include <vector>

#include "sieve/sparse_products.h"
#include "sieve/worker_pool.h"

namespace arith::sieve::detail {

struct LanczosResult {
  std::vector<std::uint64_t> dependencies;  // a word per row of M: bit k, vector k
  int count = 0;                            // independent vectors in bits 0 .. count - 1
  bool ended_cleanly = false;               // the iteration reached V^T M M^T V = 0
};

// The vectors come from the start chosen by `seed`; an unlucky start can end
// the iteration early (too few vectors), and another seed then does better.
LanczosResult block_lanczos(const SparseProducts& products, std::uint64_t seed, WorkerPool& pool);

}  // namespace arith::sieve::detail
