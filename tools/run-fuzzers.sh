#!/usr/bin/env bash
# Builds the libFuzzer targets of the controller's file readers with clang in build-fuzz/ and runs
# each one briefly on a copy of its seed corpus (the tree is never written).
#   tools/run-fuzzers.sh [seconds per fuzzer, default 20]
# A crash, a leak, a sanitizer report or a timeout fails the script; the input that caused it is
# kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
root=$PWD
build=$root/build-fuzz
fuzz=controller/files/fuzz
fuzzers=(scene_info_fuzzer mapping_info_fuzzer settings_info_fuzzer)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DGANTRIX_FUZZERS=ON -DGANTRIX_GUI=OFF -DGANTRIX_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "${fuzzers[@]}" -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

status=0
for fuzzer in "${fuzzers[@]}"; do
  corpus=$work/${fuzzer%_fuzzer}
  cp -r "$fuzz/corpus/${fuzzer%_fuzzer}" "$corpus"
  echo "== $fuzzer for ${seconds}s"
  # -close_fd_mask=1: the readers' console texts would flood the output; libFuzzer's own report
  # and the sanitizers' still go to standard error.
  if ! (cd "$work" && TMPDIR=$work "$build/$fuzz/$fuzzer" "$corpus" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -dict="$root/$fuzz/xml.dict" -close_fd_mask=1 \
        -artifact_prefix="$build/artifacts/$fuzzer-" 2>"$work/$fuzzer.log"); then
    tail -n 60 "$work/$fuzzer.log"
    echo "$fuzzer FAILED; the input is in $build/artifacts/"
    status=1
  else
    grep -E '^Done|^#[0-9]+.*DONE' "$work/$fuzzer.log" | tail -n 1 || true
  fi
done
exit $status
