#!/usr/bin/env bash
# Builds everything and runs every test twice: a plain optimised build, and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

suite() {
  local name=$1
  shift
  echo "=== ${name} build ==="
  cmake -S . -B "build/${name}" -G Ninja "$@"
  cmake --build "build/${name}" -j "${jobs}"
  ctest --test-dir "build/${name}" --output-on-failure -j "${jobs}"
}

suite release -DCMAKE_BUILD_TYPE=Release

# The benchmarks, built into the optimised tree and each run once briefly to
# show that they work; no time is judged here.
echo "=== benchmarks (one brief run each) ==="
cmake -S . -B build/release -DSEQAUDIT_BENCH=ON
cmake --build build/release -j "${jobs}" --target bench_arith bench_audit
build/release/bench/bench_arith --benchmark_min_time=0.01
build/release/bench/bench_audit --benchmark_min_time=0.01

suite sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQAUDIT_SANITIZE=ON
