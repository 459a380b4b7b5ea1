#!/usr/bin/env bash
# Writes the demo show's files and takes screenshots of the file manager's three editor windows
# with them open, on a private X server (Xvfb):
#   tools/fm-screenshots.sh [build dir] [show folder]
# The show goes to <show folder>/rez/ (default build/demo-show/rez/); the pictures to
# docs/screenshots/rgm-editor.png, ssf-editor.png, ssf-editor-sounds.png and rgd-editor.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
show=${2:-$build/demo-show}

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target fm_demo_show toblinsfilemanager

program="$build/filemanager/app/fm_demo_show"
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
  "$program" "$show" docs/screenshots
