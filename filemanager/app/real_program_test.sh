#!/usr/bin/env bash
# The file manager driven as a user drives it: the real program on a private X server with a
# window manager, real keys and clicks through xdotool.
#   1. Save after Open: the opened file changes and nothing appears in the start folder.
#   2. Exit, then Cancel: the program keeps running, and the question came once.
#   3. The Vector boxes of a second joint: ticked X and Y for the first joint, then only X for the
#      second, the saved file holds X and Y for the first and X alone for the second.
# Usage: real_program_test.sh <toblinsfilemanager>
set -uo pipefail
program_path=$(realpath "$1")
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/failure.png"
  exit 1
}

# A private display: Xvfb picks a free number itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
pids+=($!)
number=
for _ in $(seq 1 100); do
  number=$(tr -d '\n' <"$work/display")
  [ -n "$number" ] && break
  sleep 0.1
done
[ -n "$number" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$number"
# The real window system, whatever the other window tests run on.
export QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

mkdir -p "$work/start" "$work/show/models"
cat >"$work/show/models/puppet.lta" <<'LTA'
(lt-model-0
	(on-load-cmds (
		(anim-bindings (
			(anim-binding (name "idle" ))))
		(set-node-flags (
			("root" 0 )
			("Head" 0 )))))
)
LTA
printf '<rgm name="Dog" type="model" model="..\\\\show\\\\models\\\\puppet.ltb" texture="" icon=""/>\n' \
  >"$work/show/a.rgm"
before=$(cat "$work/show/a.rgm")

# Waits until a window of that name is visible; prints its id.
waitFor() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits until no visible window has that name, three looks in a row (a search can fail for a
# moment while a window goes).
waitGone() {
  local gone=0
  for _ in $(seq 1 100); do
    if xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then gone=0; else gone=$((gone + 1)); fi
    [ "$gone" -ge 3 ] && return 0
    sleep 0.1
  done
  return 1
}

cd "$work/start"
"$program_path" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)
main=$(waitFor "^Toblin Mapping Manager") || fail "no RGM editor window"
xdotool windowactivate --sync "$main"

# --- 1. Save after Open --------------------------------------------------------------------
xdotool key --clearmodifiers ctrl+o
dialog=$(waitFor "^ToblinsFileManager$") || fail "no open dialog"
xdotool windowactivate --sync "$dialog"
sleep 0.5  # the dialog fills its folder view after it shows
xdotool type --delay 20 "$work/show/a.rgm"
xdotool key Return
waitGone "^ToblinsFileManager$" || fail "open dialog stayed"
waitFor "a.rgm" >/dev/null || fail "a.rgm not opened: $(cat "$work/program.log")"
xdotool windowactivate --sync "$main"
sleep 0.3
# The focus starts in the name box: Tab to the model box, Tab to the texture box.
xdotool key Tab Tab
xdotool type --delay 20 "x.dtx"
waitFor "a.rgm\*" >/dev/null || fail "the edit did not mark the document changed"
xdotool key --clearmodifiers ctrl+s
dialog=$(waitFor "^ToblinsFileManager$") || fail "no save dialog"
xdotool windowactivate --sync "$dialog"
sleep 0.5  # the dialog fills its folder view after it shows
xdotool key Return
# The opened file is replaced: the dialog asks first (its box has the same title).
for _ in $(seq 1 50); do
  if [ "$(xdotool search --onlyvisible --name "^ToblinsFileManager$" 2>/dev/null | wc -l)" -ge 2 ]; then
    [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/replace-question.png"
    xdotool key alt+y
    break
  fi
  [ "$(cat "$work/show/a.rgm")" != "$before" ] && break
  sleep 0.1
done
for _ in $(seq 1 50); do
  [ "$(cat "$work/show/a.rgm")" != "$before" ] && break
  sleep 0.1
done
waitGone "a.rgm\*" || fail "still marked changed after the save"
after=$(cat "$work/show/a.rgm")
[ "$before" != "$after" ] || fail "the opened file did not change; files: $(find "$work" -name "*.rgm" -newer "$work/show/models/puppet.lta")"
grep -q 'x.dtx' "$work/show/a.rgm" || fail "the edit is not in the opened file: $after"
[ -z "$(ls -A "$work/start")" ] || fail "the save wrote into the start folder: $(ls -A "$work/start")"
echo "ok: Save after Open replaced show/a.rgm, start folder empty"

# --- 2. Exit, then Cancel --------------------------------------------------------------------
xdotool windowactivate --sync "$main"
# The focus is back in the texture box.
xdotool type --delay 20 "y"
waitFor "a.rgm\*" >/dev/null || fail "the second edit did not mark the document changed"
xdotool key --clearmodifiers ctrl+q
question=$(waitFor "^ToblinsFileManager$") || fail "Exit asked nothing"
xdotool windowactivate --sync "$question"
xdotool key Escape
waitGone "^ToblinsFileManager$" || fail "the question stayed after Cancel"
# A second question would come within this time.
sleep 2
if xdotool search --onlyvisible --name "^ToblinsFileManager$" >/dev/null 2>&1; then
  fail "a second question came after Cancel"
fi
kill -0 "$app" 2>/dev/null || fail "the program ended after Cancel"
xdotool search --onlyvisible --name "a.rgm\*" >/dev/null || fail "the editor window is gone"
echo "ok: Exit then Cancel keeps the program and the window, one question"

# --- 3. The Vector boxes of a second joint ------------------------------------------------------
# Clicks at points of the window's fixed layout (pixels of its client area).
click() {
  xdotool mousemove --window "$main" "$1" "$2" click 1
  sleep 0.3
}
# Makes a joint of the node at (x, y), answering its name prompt with Return.
makeJoint() {
  click 166 180  # --->
  waitFor "^ToblinsFileManager$" >/dev/null || fail "no name prompt"
  sleep 0.3
  xdotool key Return
  waitGone "^ToblinsFileManager$" || fail "the name prompt stayed"
}
xdotool windowactivate --sync "$main"
click 30 170   # node "root"
click 215 187  # Rotate
click 215 343  # X
click 215 363  # Y
makeJoint
click 30 185   # node "Head"
click 215 343  # X
makeJoint
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/two-joints.png"
before=$(cat "$work/show/a.rgm")
xdotool key --clearmodifiers ctrl+s
dialog=$(waitFor "^ToblinsFileManager$") || fail "no save dialog"
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool key Return
for _ in $(seq 1 50); do
  if [ "$(xdotool search --onlyvisible --name "^ToblinsFileManager$" 2>/dev/null | wc -l)" -ge 2 ]; then
    xdotool key alt+y
    break
  fi
  sleep 0.1
done
for _ in $(seq 1 50); do
  [ "$(cat "$work/show/a.rgm")" != "$before" ] && break
  sleep 0.1
done
saved=$(cat "$work/show/a.rgm")
grep -q 'node="root"[^>]*vector="1.0,1.0,0.0"' <<<"$saved" || fail "first joint not X and Y: $saved"
grep -q 'node="Head"[^>]*vector="1.0,0.0,0.0"' <<<"$saved" || fail "second joint not X alone: $saved"
echo "ok: the second joint has only the axis ticked for it"
exit 0
