#include "sieve/relations.h"

#include <algorithm>
#include <queue>

namespace arith::sieve {

namespace {

std::uint64_t hash_of(const std::uint64_t* y, int n) {
  std::uint64_t h = 0x9E3779B97F4A7C15u * static_cast<std::uint64_t>(n);
  for (int i = 0; i < n; ++i) {
    h ^= y[i] + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9u;
  }
  return h ^ (h >> 31);
}

}  // namespace

std::uint32_t Relations::vertex(std::uint64_t prime) {
  if (prime == 1) return 0;
  const auto [it, added] = vertex_of_.try_emplace(prime, static_cast<std::uint32_t>(parent_.size()));
  if (added) parent_.push_back(it->second);
  return it->second;
}

std::uint32_t Relations::root(std::uint32_t v) {
  while (parent_[v] != v) {
    parent_[v] = parent_[parent_[v]];
    v = parent_[v];
  }
  return v;
}

bool Relations::add(const std::uint64_t* y, int yn, const std::uint32_t* factors, int count, std::uint64_t l1,
                    std::uint64_t l2) {
  if (!seen_.insert(hash_of(y, yn)).second) return false;
  const auto r = static_cast<std::uint32_t>(large_.size());
  y_.insert(y_.end(), y, y + yn);
  y_at_.push_back(y_.size());
  factors_.insert(factors_.end(), factors, factors + count);
  factors_at_.push_back(factors_.size());
  large_.push_back({l1, l2});
  if (l1 == 1 && l2 == 1) {
    full_.push_back(r);
    return true;
  }
  partial_.push_back(r);
  const std::uint32_t a = root(vertex(l1));
  const std::uint32_t b = root(vertex(l2));
  if (a == b) {
    ++cycles_;
  } else {
    parent_[a] = b;
  }
  return true;
}

std::size_t Relations::bytes() const {
  return y_.capacity() * 8 + y_at_.capacity() * sizeof(std::size_t) + factors_.capacity() * 4 +
         factors_at_.capacity() * sizeof(std::size_t) + large_.capacity() * 16 + seen_.size() * 32 +
         full_.capacity() * 4 + partial_.capacity() * 4 + vertex_of_.size() * 40 + parent_.capacity() * 4;
}

std::vector<std::vector<std::uint32_t>> Relations::combinations() const {
  std::vector<std::vector<std::uint32_t>> rows;
  rows.reserve(found());
  for (std::uint32_t r : full_) rows.push_back({r});
  if (cycles_ == 0) return rows;
  // A spanning forest of the graph by breadth-first search, from 1 first;
  // each edge outside it closes one cycle, the paths to where the two ends'
  // ways up the forest meet.
  const std::size_t vertices = parent_.size();
  std::vector<std::uint32_t> edge_at(vertices + 1, 0);
  auto ends = [this](std::uint32_t r) {
    const auto& l = large_[r];
    auto find = [this](std::uint64_t p) { return p == 1 ? 0u : vertex_of_.at(p); };
    return std::pair<std::uint32_t, std::uint32_t>{find(l[0]), find(l[1])};
  };
  for (std::uint32_t r : partial_) {
    const auto [a, b] = ends(r);
    ++edge_at[a + 1];
    ++edge_at[b + 1];
  }
  for (std::size_t v = 0; v < vertices; ++v) edge_at[v + 1] += edge_at[v];
  std::vector<std::uint32_t> edges(edge_at[vertices]);
  std::vector<std::uint32_t> fill(edge_at.begin(), edge_at.end() - 1);
  for (std::uint32_t r : partial_) {
    const auto [a, b] = ends(r);
    edges[fill[a]++] = r;
    edges[fill[b]++] = r;
  }
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::vector<std::uint32_t> up_edge(vertices, kNone);  // the relation to the parent
  std::vector<std::uint32_t> up(vertices, kNone);
  std::vector<std::uint32_t> depth(vertices, 0);
  std::vector<char> tree_edge(large_.size(), 0);
  std::queue<std::uint32_t> queue;
  for (std::uint32_t start = 0; start < vertices; ++start) {
    if (up[start] != kNone) continue;
    up[start] = start;
    queue.push(start);
    while (!queue.empty()) {
      const std::uint32_t v = queue.front();
      queue.pop();
      for (std::uint32_t k = edge_at[v]; k < edge_at[v + 1]; ++k) {
        const std::uint32_t r = edges[k];
        const auto [a, b] = ends(r);
        const std::uint32_t w = a == v ? b : a;
        if (up[w] != kNone) continue;
        up[w] = v;
        up_edge[w] = r;
        depth[w] = depth[v] + 1;
        tree_edge[r] = 1;
        queue.push(w);
      }
    }
  }
  for (std::uint32_t r : partial_) {
    if (tree_edge[r]) continue;
    auto [a, b] = ends(r);
    std::vector<std::uint32_t> cycle{r};
    while (a != b) {
      if (depth[a] >= depth[b]) {
        cycle.push_back(up_edge[a]);
        a = up[a];
      } else {
        cycle.push_back(up_edge[b]);
        b = up[b];
      }
    }
    rows.push_back(std::move(cycle));
  }
  return rows;
}

}  // namespace arith::sieve
