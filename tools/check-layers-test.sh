#!/usr/bin/env bash
# The layer check's own test: in a copy of the tree, plants one breach of each form the check
# must catch and expects it to fail naming the breach; expects it to pass on the copy as it is
# and on the real tree.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
check=$tree/tools/check-layers.sh

copy=$(mktemp -d "${TMPDIR:-/tmp}/gantrix-check-layers-XXXXXX")
trap 'rm -rf "$copy"' EXIT
git ls-files -z --cached --others --exclude-standard -- '*.h' '*.cpp' '*CMakeLists.txt' '*.cmake' |
  while IFS= read -r -d '' file; do [[ -f $file ]] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$copy"
git -C "$copy" init -q

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

if ! out=$(bash "$check" "$copy" 2>&1); then fail "the clean copy: $out"; fi
if ! out=$(bash "$check" "$tree" 2>&1); then fail "the real tree: $out"; fi

# plant <what> <file> <line> <expected text of the breach>: adds the line to the file (made when
# missing), runs the check, expects a failure whose report holds the expected text, and puts the
# file back.
plant() {
  local what=$1 file=$copy/$2 line=$3 expected=$4 saved=""
  [[ -f $file ]] && saved=$(cat "$file")
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$line" >>"$file"
  if out=$(bash "$check" "$copy" 2>&1); then
    fail "$what: not caught"
  elif [[ $out != *"$expected"* ]]; then
    fail "$what: reported as: $out"
  else
    echo "ok: $what"
  fi
  if [[ -n $saved ]]; then printf '%s\n' "$saved" >"$file"; else rm "$file"; fi
}

plant "an include in angle brackets" controller/engine/mapping_table.h \
  '#include <controller/session/session.h>' \
  "controller/engine/mapping_table.h: includes controller/session/session.h (layer controller/session is above controller/engine)"
plant "an include written '# include'" controller/diag/log_writer.cpp \
  '#  include "controller/input/input_event.h"' \
  "controller/diag/log_writer.cpp: includes controller/input/input_event.h (layer"
plant "an include relative to the file" controller/session/session.cpp \
  '#include "../app/main_window.h"' \
  "controller/session/session.cpp: includes ../app/main_window.h (layer controller/app is above"
plant "a production file named like a test" controller/engine/test_pattern_sink.cpp \
  '#include "controller/kinds/default_kinds.h"' \
  "controller/engine/test_pattern_sink.cpp: includes controller/kinds/default_kinds.h (layer"
plant "test support in production code" controller/app/main_window.cpp \
  '#include "controller/engine/testing/udp_receiver.h"' \
  "(test support in production code)"
plant "a program including the other" filemanager/rgm/rgm_document.cpp \
  '#include "controller/files/mapping_info.h"' "(another program)"
plant "a shared folder including a program" filerules/stored_path.cpp \
  '#include "filemanager/common/paths.h"' "filerules/stored_path.cpp: includes filemanager/common/paths.h (another program)"
plant "a program including tools/" controller/app/main_window.cpp \
  '#include "tools/monitor_format.h"' "(another program)"
plant "tools/ including test support" tools/monitor_format.cpp \
  '#include "tools/testing/temp_folder.h"' "(test support in production code)"
plant "tools/ including bench/" tools/gantrix_monitor.cpp \
  '#include "bench/bench_figures.h"' "tools/gantrix_monitor.cpp: includes bench/bench_figures.h (another program)"
plant "bench/ including fuzz/" bench/engine_period_bench.cpp \
  '#include "fuzz/fuzz_input.h"' "bench/engine_period_bench.cpp: includes fuzz/fuzz_input.h (another program)"
plant "fuzz/ including bench/" fuzz/model_scan_fuzzer.cpp \
  '#include "bench/bench_figures.h"' "fuzz/model_scan_fuzzer.cpp: includes bench/bench_figures.h (another program)"
plant "the preview including the controller's sessions" preview/model/pose.cpp \
  '#include "controller/session/session.h"' \
  "preview/model/pose.cpp: includes controller/session/session.h (layer controller/session is above what preview/ may use of controller/)"
plant "the preview including the file manager" preview/model/model_reader.cpp \
  '#include "filemanager/common/model_scan.h"' "(another program)"
plant "the controller including the preview" controller/files/mapping_info.cpp \
  '#include "preview/model/pose.h"' "(another program)"
plant "the preview linking the controller's window" preview/model/CMakeLists.txt \
  'target_link_libraries(preview_model PRIVATE controller_app)' \
  "preview/model: preview_model links controller_app (layer controller/app is above what preview/ may use of controller/)"
plant "a library linking upward" controller/engine/CMakeLists.txt \
  'target_link_libraries(controller_engine PUBLIC controller_session)' \
  "controller/engine: controller_engine links controller_session (layer controller/session is above controller/engine)"
plant "a library linking upward in its own definition" controller/diag/CMakeLists.txt \
  'gantrix_library(controller_diag_extra SOURCES extra.cpp LIBS controller_input)' \
  "controller/diag: controller_diag_extra links controller_input (layer"
plant "a shared library linking a program" filerules/CMakeLists.txt \
  'target_link_libraries(filerules PRIVATE filemanager_common)' \
  "filerules: filerules links filemanager_common (another program)"

if ((failures > 0)); then
  echo "check-layers-test: $failures failure(s)"
  exit 1
fi
echo "check-layers-test: every planted breach was caught, the real tree passes"
