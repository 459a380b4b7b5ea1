#!/usr/bin/env bash
# Takes screenshots of the controller on the demo show (data/demo) on a private X server (Xvfb):
#   tools/controller-screenshots.sh [build dir]
# Writes docs/screenshots/controller-start.png, controller-linked.png, controller-marked-tree.png,
# controller-destinations.png,
# controller-test-controllers.png, controller-about.png, controller-help.png and
# controller-named-gamepad.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target gantrix-screenshots gantrix_pictures

# The program lies beside gantrix and finds the controller pictures there.
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
  "$build/controller/app/gantrix-screenshots" data/demo docs/screenshots
