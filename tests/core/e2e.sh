#!/usr/bin/env bash
# End-to-end tests of the demo binary with small fixture data.
# Usage: e2e.sh ULVENRAK MAKE_FIXTURE_DATA XWD_CHECK CASE
# CASE: missing-file | ends-by-itself | no-sound-device | window-escape | window-click
set -u
bin=$1 fixture=$2 xwd_check=$3 case=$4
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

# Starts Xvfb on a free display and waits until it is ready (it writes the
# display number to the fifo then).
start_xvfb() {
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
  xvfb_pid=$!
  local d
  read -r d <"$work/displayfd" || fail "Xvfb did not start"
  export DISPLAY=":$d" SDL_VIDEODRIVER=x11
}

# Runs the demo in a window, checks caption and picture, then stops it with
# the xdotool command given and checks the exit status.
window_case() {
  start_xvfb
  "$fixture" "$work/d" loop
  (cd "$work/d" && exec "$bin") >"$work/out" 2>"$work/err" &
  local pid=$!
  local wid
  wid=$(xdotool search --sync --name '^Ulvenrak by Vok & Morvellan$' | head -n 1)
  [ -n "$wid" ] || fail "no window with the caption"
  [ "$(xdotool getwindowname "$wid")" = "Ulvenrak by Vok & Morvellan" ] || fail "caption"
  # Take dumps until a computed picture is on the screen.
  local ok=1 i
  for i in $(seq 1 2000); do
    xwd -silent -id "$wid" >"$work/shot.xwd" 2>/dev/null || continue
    if "$xwd_check" "$work/shot.xwd"; then ok=0; break; fi
  done
  [ $ok -eq 0 ] || fail "no picture between black borders"
  kill -0 $pid 2>/dev/null || fail "the demo ended by itself"
  "$@" "$wid"
  wait $pid
  local rc=$?
  [ $rc -eq 0 ] || fail "exit status $rc after the stop event: $(cat "$work/err")"
  grep -qx ' ULVENRAK by Vok & Morvellan' "$work/out" || fail "banner"
}

press_escape() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; xdotool key Escape; }
click() { xdotool mousemove --window "$1" 100 100 click 1; }

case $case in
  missing-file)
    "$fixture" "$work/d" loop skip data/ukko.raw
    (cd "$work/d" && SDL_VIDEODRIVER=dummy "$bin") >"$work/out" 2>"$work/err"
    rc=$?
    [ $rc -ne 0 ] || fail "status 0 after a failed load"
    printf '\n ULVENRAK by Vok & Morvellan\nProblem loading datas\n' | cmp -s - "$work/out" ||
      fail "stdout: $(cat "$work/out")"
    grep -q '^data/ukko.raw: missing$' "$work/err" || fail "stderr: $(cat "$work/err")"
    ;;
  ends-by-itself)
    "$fixture" "$work/d" race
    (cd "$work/d" && SDL_VIDEODRIVER=dummy "$bin") >"$work/out" 2>"$work/err" || fail "status $?: $(cat "$work/err")"
    ;;
  no-sound-device)
    "$fixture" "$work/d" race
    (cd "$work/d" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=no-such-driver "$bin") >"$work/out" 2>"$work/err" ||
      fail "status $?: $(cat "$work/err")"
    grep -q 'playing silently' "$work/err" || fail "no word of the silent fallback: $(cat "$work/err")"
    ;;
  window-escape) window_case press_escape ;;
  window-click) window_case click ;;
  *) fail "unknown case $case" ;;
esac
echo "ok: $case"
