#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one on a copy of its seed
# corpus (the tree is never written), first replaying the crash inputs kept in its regressions/
# folder.
#   tools/run-fuzzers.sh [SECONDS | RUNSx] [TARGET...]
#     20          each target runs for 20 seconds (the default; what CI runs)
#     10000000x   each target runs ten million inputs (a long run: see README.md)
#     TARGET...   only these targets (names as listed below, e.g. rgm_document_fuzzer)
# The inputs run and the inputs a second of each target are printed. A crash, a leak, a sanitizer
# report or a timeout fails the script; the input that caused it is kept in build-fuzz/artifacts/
# (copy it into the target's regressions/ folder once the fault is fixed).
set -euo pipefail
cd "$(dirname "$0")/.."
amount=${1:-20}
shift || true
root=$PWD
build=$root/build-fuzz

# target name -> folder of its source, seed corpus (corpus/NAME) and regressions (regressions/NAME)
declare -A folder=(
  [scene_info_fuzzer]=controller/files/fuzz
  [mapping_info_fuzzer]=controller/files/fuzz
  [settings_info_fuzzer]=controller/files/fuzz
  [rgm_document_fuzzer]=fuzz
  [ssf_document_fuzzer]=fuzz
  [rgd_document_fuzzer]=fuzz
  [model_scan_fuzzer]=fuzz
  [preview_model_fuzzer]=fuzz
  [packet_decoder_fuzzer]=fuzz
  [server_option_fuzzer]=fuzz
)
all=(scene_info_fuzzer mapping_info_fuzzer settings_info_fuzzer rgm_document_fuzzer
  ssf_document_fuzzer rgd_document_fuzzer model_scan_fuzzer preview_model_fuzzer
  packet_decoder_fuzzer server_option_fuzzer)
if (($# > 0)); then fuzzers=("$@"); else fuzzers=("${all[@]}"); fi
for fuzzer in "${fuzzers[@]}"; do
  [[ -n ${folder[$fuzzer]:-} ]] || { echo "no fuzz target named $fuzzer" >&2; exit 2; }
done

if [[ $amount =~ ^[0-9]+x$ ]]; then
  limit=(-runs="${amount%x}")
  what="${amount%x} inputs"
elif [[ $amount =~ ^[0-9]+$ ]]; then
  limit=(-max_total_time="$amount")
  what="${amount}s"
else
  echo "usage: tools/run-fuzzers.sh [SECONDS | RUNSx] [TARGET...]" >&2
  exit 2
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DGANTRIX_FUZZERS=ON -DGANTRIX_GUI=OFF -DGANTRIX_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "${fuzzers[@]}" -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

status=0
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer%_fuzzer}
  source=$root/${folder[$fuzzer]}
  binary=$build/${folder[$fuzzer]}/$fuzzer
  corpus=$work/$name
  cp -r "$source/corpus/$name" "$corpus"
  options=(-timeout=10 -rss_limit_mb=2048 -max_len=16384 -close_fd_mask=1)
  # The XML readers get the XML dictionary; the other targets read plain text.
  case ${folder[$fuzzer]} in
    controller/files/fuzz) options+=(-dict="$source/xml.dict") ;;
    *) [[ $name == *_document ]] && options+=(-dict="$root/controller/files/fuzz/xml.dict") ;;
  esac
  # -close_fd_mask=1: the readers' console texts would flood the output; libFuzzer's own report
  # and the sanitizers' still go to standard error.
  if [[ -d $source/regressions/$name ]] && ! (cd "$work" && "$binary" "${options[@]}" \
        "$source/regressions/$name"/* 2>"$work/$fuzzer-regressions.log"); then
    tail -n 60 "$work/$fuzzer-regressions.log"
    echo "$fuzzer FAILED on a kept crash input of $source/regressions/$name/"
    status=1
    continue
  fi
  echo "== $fuzzer for $what"
  if ! (cd "$work" && TMPDIR=$work "$binary" "$corpus" "${limit[@]}" "${options[@]}" \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$fuzzer-" \
        2>"$work/$fuzzer.log"); then
    tail -n 60 "$work/$fuzzer.log"
    echo "$fuzzer FAILED; the input is in $build/artifacts/"
    status=1
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$fuzzer.log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$fuzzer.log")
    echo "$fuzzer: $runs inputs, $speed inputs/s"
  fi
done
exit $status
