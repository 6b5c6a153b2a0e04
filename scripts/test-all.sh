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
suite sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQAUDIT_SANITIZE=ON
