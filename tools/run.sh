#!/usr/bin/env bash
# Builds the programs and runs the demo show (data/demo): the packet monitor listens in the
# background on UDP port 6000, the demo scene's server, while the controller opens the demo
# setting, in which the space bar and joystick 0's X axis are already linked.
#   - With a display, gantrix opens its window: choose the server "Demo monitor", click
#     "Start Puppeteering" and press the space bar; the monitor prints every packet.
#   - Without one, gantrix runs the demo headless (no window) and says so.
# Ctrl+C ends both. When not started from a terminal, the demo ends by itself after
# GANTRIX_DEMO_SECONDS seconds (default 30), so that the script never waits forever.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

monitor_pid=""
end_monitor() {
  if [ -n "$monitor_pid" ]; then
    kill "$monitor_pid" 2>/dev/null || true
    wait "$monitor_pid" 2>/dev/null || true
  fi
}
trap end_monitor EXIT

build/tools/gantrix-monitor 6000 &
monitor_pid=$!

controller=(build/controller/app/gantrix)
if [ ! -t 0 ]; then
  seconds=${GANTRIX_DEMO_SECONDS:-30}
  echo "run: not started from a terminal: the demo ends after $seconds seconds"
  controller=(timeout --signal=INT --kill-after=10 "$seconds" "${controller[@]}")
fi

status=0
if [ -n "${DISPLAY:-}" ]; then
  echo "run: gantrix on data/demo/demo.gxs: choose the server \"Demo monitor\", click" \
       "\"Start Puppeteering\" and press the space bar; close the window or press Ctrl+C to end"
  "${controller[@]}" data/demo/demo.gxs || status=$?
else
  echo "run: no display: running the demo headless (gantrix --headless data/demo/demo.gxs);" \
       "Ctrl+C ends it"
  "${controller[@]}" --headless data/demo/demo.gxs || status=$?
fi
# Ending by Ctrl+C or by the time limit is the normal end of the demo.
case $status in 0 | 124 | 130) exit 0 ;; *) exit "$status" ;; esac
