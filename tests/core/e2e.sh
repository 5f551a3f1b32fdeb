#!/usr/bin/env bash
# End-to-end tests of the demo binary with small fixture data.
# Usage: e2e.sh ULVENRAK MAKE_FIXTURE_DATA XWD_CHECK CASE
#        e2e.sh --list
set -u

# The cases in the order the build registers them (tests/script_cases.cmake
# reads them from --list), each marked serial: it runs alone.
cases='missing-file serial
ends-by-itself serial
no-sound-device serial
window-escape serial
window-click serial
window-scale serial
fullscreen-desktop serial
fullscreen-scale serial'
if [ "${1:-}" = --list ]; then
  echo "$cases"
  exit 0
fi

bin=$1 fixture=$2 xwd_check=$3 case=$4
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../need_programs.sh"
export SDL_AUDIODRIVER=dummy

# Starts Xvfb on a free display and waits until it is ready (it writes the
# display number to the fifo then). The screen is $screen (default 640x480).
start_xvfb() {
  need_programs Xvfb xdotool xwd
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "${screen:-640x480}x24" -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
  xvfb_pid=$!
  local d
  read -r d <"$work/displayfd" || fail "Xvfb did not start"
  export DISPLAY=":$d" SDL_VIDEODRIVER=x11
}

# Runs the demo in a window, checks caption and picture, then stops it with
# the xdotool command given and checks the exit status. The demo gets the
# arguments in $demo_args; the picture is checked in a dump of the window,
# or of the whole screen when $dump_root is set, by xwd_check with the
# arguments in $check_args.
window_case() {
  start_xvfb
  "$fixture" "$work/d" loop
  # shellcheck disable=SC2086
  (cd "$work/d" && exec "$bin" ${demo_args:-}) >"$work/out" 2>"$work/err" &
  local pid=$!
  local wid
  wid=$(xdotool search --sync --name '^Ulvenrak by Vok & Morvellan$' | head -n 1)
  [ -n "$wid" ] || fail "no window with the caption"
  [ "$(xdotool getwindowname "$wid")" = "Ulvenrak by Vok & Morvellan" ] || fail "caption"
  # Take dumps until a computed picture is on the screen.
  local ok=1 i
  for i in $(seq 1 2000); do
    if [ -n "${dump_root:-}" ]; then
      xwd -silent -root >"$work/shot.xwd" 2>/dev/null || continue
    else
      xwd -silent -id "$wid" >"$work/shot.xwd" 2>/dev/null || continue
    fi
    # shellcheck disable=SC2086
    if "$xwd_check" "$work/shot.xwd" ${check_args:-} 2>"$work/check"; then ok=0; break; fi
  done
  [ $ok -eq 0 ] || fail "no picture between black borders: $(cat "$work/check")"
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
  window-scale)
    # --scale 3: a 960x720 window, each pixel a 3x3 block.
    screen=1280x1024 demo_args="--scale 3" check_args=3 window_case press_escape ;;
  fullscreen-desktop)
    # -w where the display has no 320x240 mode (Xvfb has only its own size):
    # the whole 1280x1024 screen, the picture 4 times, centred on black.
    screen=1280x1024 demo_args="-w" dump_root=1 check_args="4 1280 1024" window_case press_escape ;;
  fullscreen-scale)
    # -w --scale 2: a 640x480 full-screen mode, centred on the larger screen.
    screen=1280x1024 demo_args="-w --scale 2" dump_root=1 check_args="2 1280 1024" window_case press_escape ;;
  *) fail "unknown case $case" ;;
esac
echo "ok: $case"
