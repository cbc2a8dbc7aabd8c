#!/usr/bin/env bash
# Checks, under a virtual X server with a window manager (openbox) and a tray (trayer), what the
# headless platform cannot show: how the window manager stacks the main window, its about window
# and its open message windows (the about window opened first, the message windows over it).
#   1. After the main window was hidden to the tray and opened from it, the about window and the
#      message windows are above it, and stay above it when it is clicked; it comes back where it
#      was, and the message window on top has the keyboard focus.
#   2. Minimised with the about window and message windows open, then "Close window" and "Open
#      window" from the tray: the main window, the about window and every message window come
#      back, not minimised; so again after a further minimise.
#   3. A mail warning opened with the message windows open stays under them, also when further
#      outcomes come to it, and the window of a later event comes above it. The keyboard focus is
#      on the window on top all the while: each Return closes the message window the user sees on
#      top, then the next one, and the mail warning last, once it is on top.
#   4. With the mail warning and the message windows open, the main window hidden to the tray and
#      opened from it: the mail warning comes back with the message windows, above the main window
#      and under them, and stays so as further outcomes come to it; the keyboard focus is on the
#      message window on top (so after section 2's tray too).
#   5. A mail warning that comes while the user types in a field of the main window's e-mail page
#      comes without the keyboard focus: the main window keeps it, and a Return typed then stays
#      with the page, leaving the warning open; a click on the tray icon, or on the warning, gives
#      the warning the focus, and a Return then closes it.
#   6. A message window that comes while a message box of a page is open is shown over the box,
#      with its face in sight, and has the keyboard focus: a Return closes it, and the box has the
#      focus again (a further Return closes the box). A box opened over a message window: a Return
#      closes the box, and the message window under it has the focus again. A mail warning that
#      comes while a box is open comes beside it, the box keeping the focus; once the box is closed
#      the warning has it.
#   Each time message windows come (back) on screen, the screen shows their faces inside their
#   outlines, not black or what was there before. The driver reads the screen from the root
#   window (as xwd -root would not: its reading by colormaps leaves out a window of the program's
#   own colormap, inside another such window and framed by the window manager, and shows it black).
# Every wait is on an X property (xprop) or on the screen, polled up to a bound. The stacking order
# is printed at each step, bottom first. Usage: scripts/stacking-check.sh [build folder] [folder for screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shots=${2:-}
driver=$build/tests/app/shell_stacking_check
for tool in Xvfb openbox trayer xprop xwininfo xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "stacking check: $tool is not installed (scripts/deps.sh test installs it)" >&2
    exit 1
  fi
done
[[ -x $driver ]] || { echo "stacking check: $driver is not built" >&2; exit 1; }
[[ -z $shots ]] || mkdir -p "$shots"

timeout_s=${STACKING_TIMEOUT:-15}
tmp=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
  echo "stacking check FAILED: $*"
  echo "  stacking: $(names "$(stacking)"), keyboard focus: $(name "$(active)")"
  local w
  for w in $main ${about:-} ${popups:-}; do echo "  $(name "$w"): $(wm_state "$w")"; done
  [[ -z ${REPLY_LINE:-} ]] || echo "  the driver's last answer: $REPLY_LINE"
  [[ -s $tmp/driver.err ]] && sed 's/^/  driver: /' "$tmp/driver.err" | tail -5
  exit 1
}

# Waits until the command succeeds, polling every 50 ms, for at most timeout_s seconds.
wait_for() {
  local what=$1
  shift
  local end=$((SECONDS + timeout_s))
  until "$@"; do
    ((SECONDS < end)) || fail "timed out waiting until $what"
    sleep 0.05
  done
}

# Checks, polling every 50 ms for two seconds, that the command succeeds all the while (nothing
# comes that should undo it).
holds_for() {
  local what=$1
  shift
  local end=$((SECONDS + 2))
  while ((SECONDS < end)); do
    "$@" || fail "no longer so: $what"
    sleep 0.05
  done
}

# --- X server, window manager, tray ---------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.err" &
pids+=($!)
end=$((SECONDS + timeout_s))
until [[ -s $tmp/display ]]; do
  ((SECONDS < end)) || { cat "$tmp/xvfb.err"; echo "stacking check: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=:$(head -n1 "$tmp/display")
export XDG_CONFIG_HOME=$tmp/config HOME=$tmp
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
main=""
about=""
mailbox=""
wait_for "openbox runs" wm_running
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
  >"$tmp/trayer.log" 2>&1 &
pids+=($!)

# --- X properties ---------------------------------------------------------------------------------
hex() { printf '0x%x' "$1"; }
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ','; }
active() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# //p' | cut -d, -f1; }
net_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= //p'; }
icccm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
wm_state() { echo "WM_STATE $(icccm_state "$1" || true), _NET_WM_STATE [$(net_state "$1" || true)]"; }
name() {
  local i=1 p
  [[ $(hex "$1") == "$main" ]] && { echo main; return; }
  [[ -n ${about:-} && $(hex "$1") == "$about" ]] && { echo about; return; }
  [[ -n ${mailbox:-} && $(hex "$1") == "$mailbox" ]] && { echo mail; return; }
  [[ -n ${boxwin:-} && $(hex "$1") == "$boxwin" ]] && { echo box; return; }
  for p in ${popups:-}; do
    [[ $(hex "$1") == "$p" ]] && { echo "message$i"; return; }
    i=$((i + 1))
  done
  echo other
}
names() {
  local w out=()
  for w in $1; do out+=("$(name "$w")"); done
  echo "${out[*]}"
}
# Position of a window in the stacking list (0 at the bottom), -1 when not managed.
place() {
  local i=0 w
  for w in $(stacking); do
    [[ $(hex "$w") == "$1" ]] && { echo "$i"; return; }
    i=$((i + 1))
  done
  echo -1
}
managed() { (($(place "$1") >= 0)); }
unmanaged() { (($(place "$1") < 0)); }
# The about window and every message window are above the main window.
popups_above_main() {
  local m p
  m=$(place "$main")
  ((m >= 0)) || return 1
  for p in $about $popups; do (($(place "$p") > m)) || return 1; done
}
# The message windows (not the about window) above the window $1.
popups_above() {
  local m p
  m=$(place "$1")
  ((m >= 0)) || return 1
  for p in $popups; do (($(place "$p") > m)) || return 1; done
}
about_above_main() {
  local m
  m=$(place "$main")
  ((m >= 0 && $(place "$about") > m))
}
shown() { [[ $(icccm_state "$1") == Normal && $(net_state "$1") != *_NET_WM_STATE_HIDDEN* ]]; }
minimised() { [[ $(net_state "$1") == *_NET_WM_STATE_HIDDEN* ]]; }
all() {
  local test=$1 w
  for w in $main $about $popups; do "$test" "$w" || return 1; done
}
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x "," y}'; }
is_active() { [[ $(hex "$(active)") == "$1" ]]; }
# The window of the program on top of the stacking order.
top_window() {
  local w t=""
  for w in $(stacking); do [[ $(name "$w") == other ]] || t=$(hex "$w"); done
  echo "$t"
}
top_is_active() {
  local t
  t=$(top_window)
  [[ -n $t ]] && is_active "$t"
}
at() { [[ $(origin "$1") == "$2" ]]; }
# The outline of a window with its frame on the screen: x y width height.
outline() {
  xwininfo -id "$1" -frame | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# The two windows do not overlap on the screen.
apart() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah < <(outline "$1")
  read -r bx by bw bh < <(outline "$2")
  ((ax + aw <= bx || bx + bw <= ax || ay + ah <= by || by + bh <= ay))
}
report() { echo "  $1: $(names "$(stacking)")"; }
# Every message window on screen shows its face (at least 95 per cent of its uncovered outline).
faces_shown() {
  send face
  local shown=${REPLY_LINE#ok face} p any=""
  for p in $shown; do
    [[ $p == - ]] && continue
    ((p >= 95)) || return 1
    any=1
  done
  [[ -n $any ]]
}

# --- the program ------------------------------------------------------------------------------------
session() {
  coproc DRIVER { QT_QPA_PLATFORM=xcb QUILLON_STACKING_LANGUAGE=${STACKING_LANGUAGE:-} exec "$driver" 2>"$tmp/driver.err"; }
  pids+=("$DRIVER_PID")
  expect ready
}
# Sends a command and waits for its answer; REPLY_LINE holds it.
send() {
  echo "$*" >&"${DRIVER[1]}"
  expect "$1"
}
expect() {
  local line
  while IFS= read -r -t "$timeout_s" line <&"${DRIVER[0]}"; do
    [[ $line == "ok $1"* ]] && { REPLY_LINE=$line; return 0; }
    [[ $line == error* ]] && fail "$line"
  done
  fail "no answer to $1"
}
end_session() {
  send quit
  wait "$DRIVER_PID" || fail "the driver ended with $?"
}
shot() { [[ -z $shots ]] || send shot "$shots/$1.png"; }
open_events() {
  # The events once the window manager has placed the main window: the message windows are
  # centred on it.
  send ids
  main=$(hex "$(cut -d' ' -f3 <<<"$REPLY_LINE")")
  wait_for "the main window is shown" shown "$main"
  send about
  about=$(hex "${REPLY_LINE##* }")
  wait_for "the about window is shown" shown "$about"
  wait_for "the about window is above the main window" about_above_main
  send events 2
  send ids
  read -r _ _ main popups <<<"$REPLY_LINE"
  main=$(hex "$main")
  local p list=""
  for p in $popups; do list+="$(hex "$p") "; done
  popups=$list
  wait_for "the main window, its about window and its message windows are shown" all shown
  wait_for "the about and message windows are above the main window" popups_above_main
  wait_for "the message windows show their faces" faces_shown
}

echo "stacking check on $DISPLAY (openbox, trayer)"

# 1. Hidden to the tray and back.
session
open_events
report "event windows open"
before=$(origin "$main")
shot hidden-before
send close
wait_for "the hidden main window is off the screen" unmanaged "$main"
report "main window in the tray"
send open
wait_for "the main window is shown again" shown "$main"
wait_for "the about and message windows are above the main window after it came back" popups_above_main
wait_for "the message windows show their faces again" faces_shown
wait_for "the message window on top has the keyboard focus after the tray" top_is_active
report "main window opened from the tray"
wait_for "the main window is back at $before (at $(origin "$main"))" at "$main" "$before"
# A click on the main window while a message window has the focus: once the window manager has
# given the main window the focus it has raised it, and the message windows must still be above.
first=${popups%% *}
xdotool windowactivate --sync "$first" >/dev/null 2>&1 || true
wait_for "a message window has the focus" is_active "$first"
read -r x y < <(origin "$main" | tr ',' ' ')
xdotool mousemove $((x + 100)) $((y + 530)) click 1
wait_for "the clicked main window has the focus" is_active "$main"
popups_above_main || fail "a click on the main window stacked it over its about or message windows"
report "main window clicked"
shot hidden-after
end_session

# 2. Minimised, hidden and opened from the tray.
session
open_events
send minimize
wait_for "the main window, its about window and its message windows are minimised" all minimised
report "minimised"
send close
wait_for "the hidden main window is off the screen" unmanaged "$main"
shot minimised-hidden
send open
wait_for "the main window, the about window and every message window are shown again" all shown
wait_for "the about and message windows are above the main window" popups_above_main
wait_for "the message windows show their faces again" faces_shown
wait_for "the message window on top has the keyboard focus" top_is_active
report "opened from the tray"
send minimize
wait_for "all are minimised again" all minimised
send open
wait_for "all are shown again after a further minimise" all shown
wait_for "the about and message windows are above the main window" popups_above_main
wait_for "the message windows show their faces again" faces_shown
report "minimised and opened again"
shot minimised-after
end_session

session
open_events
send mail
mailbox=$(hex "${REPLY_LINE##* }")
wait_for "the mail warning is shown" shown "$mailbox"
wait_for "the message windows are above the mail warning" popups_above "$mailbox"
wait_for "the window on top, not the mail warning under it, has the keyboard focus" top_is_active
report "a mail warning opened"
send mail
send mail
holds_for "the message windows stay above the mail warning as further outcomes come" popups_above "$mailbox"
send events 1
send ids
read -r _ _ _ popups <<<"$REPLY_LINE"
list=""
for p in $popups; do list+="$(hex "$p") "; done
popups=$list
wait_for "a new event's window is shown above the mail warning" popups_above "$mailbox"
wait_for "the new event's window on top has the keyboard focus" top_is_active
report "further outcomes and an event"
shot mail-warning
# Return answers the window the user sees: the message windows from the top down, the mail
# warning last.
remaining=$popups
while [[ -n ${remaining// /} ]]; do
  top=$(top_window)
  [[ " $remaining " == *" $top "* ]] || fail "the window on top is the $(name "$top") window, not an open message window"
  is_active "$top" || fail "the $(name "$top") window on top has not the keyboard focus"
  xdotool key Return
  wait_for "a Return closes the $(name "$top") window on top" unmanaged "$top"
  remaining=${remaining/$top /}
  wait_for "the window on top has the keyboard focus after a Return" top_is_active
  report "a Return closed $(name "$top")"
done
[[ $(top_window) == "$mailbox" ]] || fail "with the message windows closed the mail warning is not on top"
wait_for "the mail warning on top has the keyboard focus" is_active "$mailbox"
xdotool key Return
wait_for "a Return closes the mail warning on top" unmanaged "$mailbox"
report "a Return closed the mail warning"
end_session

# 4. The mail warning, hidden to the tray with the main window and opened from it.
mail_between() {
  local m b
  m=$(place "$main")
  b=$(place "$mailbox")
  ((m >= 0 && b > m)) && shown "$mailbox" && popups_above "$mailbox"
}
session
open_events
send mail
mailbox=$(hex "${REPLY_LINE##* }")
wait_for "the mail warning is shown" shown "$mailbox"
wait_for "the mail warning is between the main window and the message windows" mail_between
send close
wait_for "the hidden main window is off the screen" unmanaged "$main"
report "main window and mail warning in the tray"
send open
wait_for "the main window is shown again" shown "$main"
wait_for "the mail warning is back above the main window and under the message windows" mail_between
wait_for "the message windows show their faces again" faces_shown
wait_for "the message window on top, not the mail warning, has the keyboard focus" top_is_active
report "opened from the tray with a mail warning"
send mail
send mail
holds_for "the mail warning stays above the main window and under the message windows" mail_between
report "further outcomes after the tray"
shot mail-warning-tray
end_session

# The main window alone, shown and placed by the window manager; no message window open.
open_main() {
  send ids
  main=$(hex "$(cut -d' ' -f3 <<<"$REPLY_LINE")")
  popups=""
  about=""
  wait_for "the main window is shown" shown "$main"
}
# The message windows now open (ids), in the order opened.
read_popups() {
  send ids
  local p list=""
  read -r _ _ _ popups <<<"$REPLY_LINE"
  for p in $popups; do list+="$(hex "$p") "; done
  popups=$list
}
mail_shown_unfocused() { shown "$mailbox" && is_active "$main"; }

# 5. A mail warning while the user types on the e-mail page.
session
open_main
send type
read -r _ _ x y <<<"$REPLY_LINE"
xdotool mousemove "$x" "$y" click 1
wait_for "the main window has the keyboard focus" is_active "$main"
send focus
[[ $REPLY_LINE == "ok focus QLineEdit" ]] || fail "a click on the field did not give it the keyboard focus (${REPLY_LINE#ok focus })"
send mail
mailbox=$(hex "${REPLY_LINE##* }")
wait_for "the mail warning is shown" shown "$mailbox"
holds_for "the main window keeps the keyboard focus as the mail warning comes" mail_shown_unfocused
report "a mail warning came while the user typed"
shot mail-while-typing
xdotool key s e n d e r
xdotool key Return
holds_for "a Return typed on the page leaves the mail warning open and the focus on the page" mail_shown_unfocused
send typed
typed=${REPLY_LINE#ok typed }
send focus
[[ $typed == sender ]] || fail "the keys typed did not reach the page's field (it holds '$typed', the focus is on: ${REPLY_LINE#ok focus })"
# The user goes to it from the tray: a click on the icon.
send tray
read -r _ _ x y <<<"$REPLY_LINE"
xdotool mousemove "$x" "$y" click 1
wait_for "a click on the tray icon gives the mail warning the keyboard focus" is_active "$mailbox"
xdotool key Return
wait_for "a Return closes the mail warning once it has the focus" unmanaged "$mailbox"
report "from the tray, a Return closed the mail warning"
# Or with a click on it.
send type
read -r _ _ x y <<<"$REPLY_LINE"
xdotool mousemove "$x" "$y" click 1
wait_for "a click on the page's field gives the main window the focus" is_active "$main"
send mail
mailbox=$(hex "${REPLY_LINE##* }")
wait_for "a second mail warning is shown" shown "$mailbox"
holds_for "the main window keeps the keyboard focus as the second mail warning stays" mail_shown_unfocused
read -r x y < <(origin "$mailbox" | tr ',' ' ')
xdotool mousemove $((x + 200)) $((y + 200)) click 1
wait_for "a click on the mail warning gives it the keyboard focus" is_active "$mailbox"
xdotool key Return
wait_for "a Return closes the mail warning once it has the focus" unmanaged "$mailbox"
report "after a click on it, a Return closed the mail warning"
mailbox=""
end_session

# 6. A message window and a message box of a page.
box_open() { send boxes; [[ $REPLY_LINE == "ok boxes 1" ]]; }
box_closed() { send boxes; [[ $REPLY_LINE == "ok boxes 0" ]]; }
session
open_main
send type
send box
boxwin=$(hex "${REPLY_LINE##* }")
wait_for "the message box is shown" shown "$boxwin"
wait_for "the message box has the keyboard focus" is_active "$boxwin"
send events 1
read_popups
wait_for "the message window is shown" shown "${popups%% *}"
wait_for "the message window is above the message box" popups_above "$boxwin"
wait_for "the message window shows its face" faces_shown
wait_for "the message window on top has the keyboard focus" top_is_active
report "a message window came over a message box"
shot event-over-box
first=${popups%% *}
xdotool key Return
wait_for "a Return closes the message window on top" unmanaged "$first"
wait_for "the message box has the keyboard focus again" is_active "$boxwin"
box_open || fail "the Return that closed the message window closed the message box too"
xdotool key Return
wait_for "a further Return closes the message box" box_closed
report "Returns closed the message window, then the box"
# The other way round: a box over a message window.
send events 1
read_popups
first=${popups%% *}
wait_for "the message window is shown" shown "$first"
wait_for "the message window has the keyboard focus" is_active "$first"
send box
boxwin=$(hex "${REPLY_LINE##* }")
wait_for "the message box is shown" shown "$boxwin"
wait_for "the message box has the keyboard focus" is_active "$boxwin"
xdotool key Return
wait_for "a Return closes the message box" box_closed
wait_for "the message window under the box has the keyboard focus again" is_active "$first"
xdotool key Return
wait_for "a further Return closes the message window" unmanaged "$first"
report "a Return closed the box, then the message window"
# A mail warning while a box is open: beside the box, the box keeping the keyboard focus.
send box
boxwin=$(hex "${REPLY_LINE##* }")
wait_for "the message box has the keyboard focus" is_active "$boxwin"
send mail
mailbox=$(hex "${REPLY_LINE##* }")
wait_for "the mail warning is shown" shown "$mailbox"
holds_for "the message box keeps the keyboard focus as the mail warning comes" is_active "$boxwin"
apart "$mailbox" "$boxwin" || fail "the mail warning lies over the message box"
shot mail-beside-box
xdotool key Return
wait_for "a Return closes the message box" box_closed
wait_for "the mail warning has the keyboard focus once the box is closed" is_active "$mailbox"
xdotool key Return
wait_for "a Return closes the mail warning" unmanaged "$mailbox"
report "a Return closed the box, then the mail warning beside it"
boxwin=""
mailbox=""
end_session

echo "stacking check passed"
