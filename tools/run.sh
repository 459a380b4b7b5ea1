#!/usr/bin/env bash
# Builds the programs and runs the main job: the packet monitor, listening on UDP port 6000 for
# the controller's command packets (Ctrl+C ends it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/tools/gantrix-monitor "${@:-6000}"
