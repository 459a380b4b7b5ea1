#!/usr/bin/env bash
# Builds and runs every test of the project, as CI does:
#   1. the whole suite in an optimised build with debug information,
#   2. the polling side's tests (diag, input, engine, session, tools) under ThreadSanitizer,
#   3. the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer.
# Services the tests need (Xvfb, jackd) are started by the tests themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
# Runs ctest, keeping its closing line so the script can end with one total over all runs.
run_ctest() {
  local out status
  out=$(mktemp)
  set +e
  ctest "$@" 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  set -e
  grep -E 'tests passed, [0-9]+ tests failed out of' "$out" >> "$summary" || true
  rm -f "$out"
  return "$status"
}
export CTEST_OUTPUT_ON_FAILURE=1
export QT_QPA_PLATFORM=offscreen

echo "== build and test (RelWithDebInfo)"
bash tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest --test-dir build -j"$jobs" --timeout 300

echo "== polling side under ThreadSanitizer (trace, devices with the MIDI queue, engine, session)"
bash tools/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGANTRIX_SANITIZE=thread \
  -DGANTRIX_GUI=OFF -DGANTRIX_BENCHMARKS=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  run_ctest --test-dir build-tsan -L '^(diag|input|engine|session|tools)$' -j"$jobs" --timeout 300

echo "== whole suite under AddressSanitizer + UndefinedBehaviorSanitizer"
bash tools/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGANTRIX_SANITIZE=address,undefined -DGANTRIX_BENCHMARKS=OFF
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  run_ctest --test-dir build-asan -j"$jobs" --timeout 600

if [ -x tools/run-fuzzers.sh ]; then
  echo "== fuzzers, briefly"
  bash tools/run-fuzzers.sh 20
fi

echo "== all runs"
awk '{ total += $NF; failed += $(NF-4) } END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$summary"
