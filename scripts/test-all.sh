#!/usr/bin/env bash
# Builds everything and runs every test twice: a plain optimised build, and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Between them the
# benchmarks run once briefly; after them the tests that run on threads of
# their own (two audits, two runs of seqaudit at once, curves on two threads,
# seqgen's jobs) run built with
# ThreadSanitizer, and each fuzz target for a bounded time. The last line counts the tests of the three builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# suite NAME TARGETS FILTER OPTIONS...: configures build/NAME with OPTIONS,
# builds TARGETS (blank-separated; everything when empty), runs the tests
# whose names match FILTER (every test when empty) and counts them.
suite() {
  local name=$1 target=$2 filter=$3
  shift 3
  echo "=== ${name} build ==="
  cmake -S . -B "build/${name}" -G Ninja "$@"
  # shellcheck disable=SC2086  # one word per target
  cmake --build "build/${name}" -j "${jobs}" ${target:+--target ${target}}
  ctest --test-dir "build/${name}" --output-on-failure --no-tests=error -j "${jobs}" ${filter:+-R "${filter}"} \
    | tee "build/${name}/ctest.log"
  local total
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "build/${name}/ctest.log")
  passed=$((passed + total))
}

passed=0

# The tests of the status page open it in headless Chromium, which a new
# machine lacks; as root it is installed from Debian's package, otherwise
# those tests say that they were skipped.
if ! command -v chromium > /dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get > /dev/null 2>&1; then
    echo "=== installing chromium for the tests of the status page ==="
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y chromium
  else
    echo "chromium is not installed (apt-get install chromium): the status page's browser test is skipped"
  fi
fi

suite release "" "" -DCMAKE_BUILD_TYPE=Release

# The benchmarks, built into the optimised tree and each run once briefly to
# show that they work; no time is judged here.
echo "=== benchmarks (one brief run each) ==="
cmake -S . -B build/release -DSEQAUDIT_BENCH=ON
cmake --build build/release -j "${jobs}" --target bench_arith bench_audit bench_ecm bench_ecm_curves bench_collection bench_text bench_merges bench_seqgen_effort bench_status_page bench_gf2
build/release/bench/bench_arith --rounds=5 --batch_ms=1
build/release/bench/bench_audit --benchmark_min_time=0.01 --rounds=3
build/release/bench/bench_ecm --benchmark_min_time=0.01
build/release/bench/bench_ecm_curves --rounds=1 --b1=50000 --digits=20 --factors=1
build/release/bench/bench_collection --files=100 --long=10 --deep=40 --rounds=1
build/release/bench/bench_text --rounds=1
build/release/bench/bench_merges --rounds=1 --sequences=200 --terms=700
build/release/bench/bench_seqgen_effort --digits 20 --rounds 1 --effort 10
build/release/bench/bench_status_page --files=60 --median=100 --rounds=1
build/release/bench/bench_gf2 --digits=60 --rounds=1 --threads=4

suite sanitize "" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQAUDIT_SANITIZE=ON

# Only the tests that run on threads of their own: two audits at once on two
# threads, two runs of seqaudit at once in one process, curves on two
# threads, which share the plan of stage 2, the sieve's linear algebra on
# four threads, and seqgen extending many files on the threads of its jobs.
suite tsan "test_audit test_seqaudit test_library test_sieve test_seqgen" \
  "TwoAudits|TwoAtOnce|CurvesOnOtherThreads|OneThreadAndOnFour|Seqgen.ManyFiles|Seqgen.AStoppedRunOfManyFiles" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQAUDIT_TSAN=ON

# The fuzz targets (one per fuzz/*.cpp), built with clang's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, each run for a bounded time
# from its seeds in fuzz/corpus/, which stay read-only: what a run adds goes
# to a temporary folder. Any finding fails the run; the input that shows it
# is kept in build/fuzz/findings/ with the fuzzer's log.
echo "=== fuzz targets ==="
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSEQAUDIT_TESTS=OFF -DSEQAUDIT_FUZZ=ON
cmake --build build/fuzz -j "${jobs}" --target fuzzers
findings=build/fuzz/findings
mkdir -p "${findings}"
scratch=$(mktemp -d)
trap 'rm -rf "${scratch}"' EXIT
declare -A seconds=([walk]=25 [radix]=15 [division]=20)
for src in fuzz/*.cpp; do
  target=$(basename "${src}" .cpp)
  mkdir "${scratch}/${target}"
  echo "fuzz_${target}: ${seconds[${target}]:-15} s"
  if ! "build/fuzz/fuzz/fuzz_${target}" -max_total_time="${seconds[${target}]:-15}" -timeout=20 \
      -artifact_prefix="${findings}/${target}-" "${scratch}/${target}" "fuzz/corpus/${target}" \
      > "${findings}/${target}.log" 2>&1; then
    tail -n 60 "${findings}/${target}.log"
    echo "fuzz_${target} found a fault; the input is in ${findings}/"
    exit 1
  fi
  tail -n 1 "${findings}/${target}.log"
done

# Every test of the three builds passed (a failure ends the script before this).
echo "tests: ${passed} passed, 0 failed"
