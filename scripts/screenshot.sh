#!/usr/bin/env bash
# Makes the picture of the main window on the demo that the README shows (docs/main-window.png):
# builds as scripts/run-demo.sh does, starts the manager on a fresh copy of the emulator's demo
# state under a virtual X server with a window manager (openbox) and a tray (trayer), waits until
# its window is shown and its first scan has found both controllers, and takes the screen from
# the root window (import -window root: xwd -root would show a message window inside the main
# window black), cut to the main window.
# Usage: scripts/screenshot.sh [OUTPUT.png]
#   LANG picks the manager's language (LANG=ja_JP.UTF-8 scripts/screenshot.sh /tmp/ja.png);
#   QUILLON_SCREENSHOT_BUILD=DIR takes the programs of a folder already built instead of building
#   build/. Nothing outside a temporary folder is used: the user's demo state, settings and
#   running manager are left alone (the event log goes to the program's folder, as in the demo).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/main-window.png}
scripts/deps.sh screenshot
build=${QUILLON_SCREENSHOT_BUILD:-}
if [[ -z $build ]]; then
  scripts/build-demo.sh
  build=build
fi
manager=$build/app/Quillon
krcsim=$build/tools/krcsim/krcsim
for program in "$manager" "$krcsim"; do
  [[ -x $program ]] || { echo "screenshot: $program is not built" >&2; exit 1; }
done

timeout_s=${SCREENSHOT_TIMEOUT:-60}
tmp=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "screenshot: $*" >&2
  [[ -s $tmp/manager.log ]] && sed 's/^/  manager: /' "$tmp/manager.log" | tail -n 5 >&2
  exit 1
}
# Waits until the command succeeds, polling every 100 ms, for at most timeout_s seconds.
wait_for() {
  local what=$1
  shift
  local end=$((SECONDS + timeout_s))
  until "$@"; do
    ((SECONDS < end)) || fail "timed out waiting until $what"
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
wait_for "Xvfb runs" test -s "$tmp/display"
export DISPLAY=:$(head -n1 "$tmp/display")
# A home of its own: settings, the mail key, the runtime folder (a manager running elsewhere is
# not this one's "already running") and the demo state.
mkdir -m 0700 "$tmp/home" "$tmp/run"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share \
  XDG_STATE_HOME=$tmp/home/.local/state XDG_RUNTIME_DIR=$tmp/run QUILLON_SIM_STATE=$tmp/state
mkdir -p "$QUILLON_SIM_STATE"
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "openbox runs" wm_running
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
  >"$tmp/trayer.log" 2>&1 &
pids+=($!)
tray_shown() { xdotool search --classname trayer >/dev/null 2>&1; }
wait_for "the tray is there" tray_shown

# Root's manager keeps its instance lock in /run/quillon, whatever the environment says: as root
# this one gets a /run/quillon of its own (a mount namespace with a tmpfs there), so that a
# manager running on the machine neither stops it nor is touched.
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p /run/quillon
  unshare --mount --propagation private sh -c 'mount -t tmpfs -o mode=0755 quillon-screenshot /run/quillon && exec "$@"' \
    sh "$manager" >"$tmp/manager.log" 2>&1 &
else
  "$manager" >"$tmp/manager.log" 2>&1 &
fi
manager_pid=$!
pids+=("$manager_pid")
window=""
# The main window: the manager's largest shown window (its tray icon is one too; the title
# follows the language).
main_window() {
  kill -0 "$manager_pid" 2>/dev/null || fail "the manager ended"
  local w area best=0
  window=""
  for w in $(xdotool search --onlyvisible --pid "$manager_pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    area=$((WIDTH * HEIGHT))
    ((area > best)) && { best=$area; window=$w; }
  done
  ((best >= 400 * 300))
}
wait_for "the main window is shown" main_window
# The first scan is done when the emulator's controllers carry the ids the manager gave them.
scanned() {
  local ids
  ids=$("$krcsim" --state "$QUILLON_SIM_STATE" show 2>/dev/null | sed -n 's/^controller .*, id \([0-9]*\), .*/\1/p') || return 1
  [[ -n $ids ]] && ! grep -qvE '^[1-9][0-9]+$' <<<"$ids"
}
wait_for "the first scan found the controllers" scanned
# Then the window shows the scan once its picture holds still between two looks.
grab() { import -window root "$1" 2>/dev/null; }
still() {
  grab "$tmp/b.png" || return 1
  if [[ -f $tmp/a.png ]] && cmp -s <(convert "$tmp/a.png" rgb:-) <(convert "$tmp/b.png" rgb:-); then
    return 0
  fi
  mv "$tmp/b.png" "$tmp/a.png"
  sleep 0.4
  return 1
}
wait_for "the window holds still" still
# The main window (a skinned window: the window manager gives it no frame).
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$(dirname "$out")"
convert "$tmp/b.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$out"
echo "screenshot: $out ($(identify -format '%wx%h' "$out"), LANG=${LANG:-})"
