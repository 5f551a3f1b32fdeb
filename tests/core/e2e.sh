#!/usr/bin/env bash
# End-to-end tests of the demo binary with small fixture data.
# Usage: e2e.sh ULVENRAK MAKE_FIXTURE_DATA XWD_CHECK CASE
#        e2e.sh --list
set -u

# The cases in the order the build registers them (tests/script_cases.cmake
# reads them from --list), each marked serial: it runs alone.
cases='missing-file serial
no-data-folder serial
ends-by-itself serial
no-sound-device serial
own-device-missing serial
sound-libraries-quiet serial
no-display serial
text-mode-display serial
window-escape serial
window-sigint serial
window-sigterm serial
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
# No sound server of the machine's: the demo's own devices find none.
export PULSE_SERVER=unix:$work/no-server PIPEWIRE_RUNTIME_DIR=$work XDG_RUNTIME_DIR=$work

# Starts Xvfb on a free display and waits until it is ready (it writes the
# display number to the fifo then). The screen is $screen (default 640x480).
# -noreset: an X server resets when its last client leaves and refuses
# connections meanwhile; SDL's x11 driver opens and closes one connection to
# probe the server, then opens its own, which on a busy machine lands in
# that reset.
start_xvfb() {
  need_programs Xvfb xdotool xwd
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "${screen:-640x480}x24" -nolisten tcp -noreset 3>"$work/displayfd" 2>/dev/null &
  xvfb_pid=$!
  local d
  read -r d <"$work/displayfd" || fail "Xvfb did not start"
  export DISPLAY=":$d" SDL_VIDEODRIVER=x11
}

# Runs the demo in a window, checks caption and picture, then stops it with
# the command given (called with the window's id and the demo's process id)
# and checks the exit status ($want_status, default 0). The demo gets the
# arguments in $demo_args; the picture is checked in a dump of the window,
# or of the whole screen when $dump_root is set, by xwd_check with the
# arguments in $check_args.
window_case() {
  start_xvfb
  "$fixture" "$work/d" loop
  # The default actions for the stop signals, which a script's background
  # job would otherwise start with SIGINT ignored.
  # shellcheck disable=SC2086
  (cd "$work/d" && exec env --default-signal=INT,TERM "$bin" ${demo_args:-}) >"$work/out" 2>"$work/err" &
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
  "$@" "$wid" "$pid"
  wait $pid
  local rc=$?
  [ $rc -eq "${want_status:-0}" ] || fail "exit status $rc after the stop event: $(cat "$work/err")"
  grep -qx ' ULVENRAK by Vok & Morvellan' "$work/out" || fail "banner"
}

press_escape() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; xdotool key Escape; }
click() { xdotool mousemove --window "$1" 100 100 click 1; }
signal_int() { kill -INT "$2"; }
signal_term() { kill -TERM "$2"; }

# A display number that no X server answers on.
free_display() {
  local n=87
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo ":$n"
}

# Checks a start that found no display: exit status 3, the banner alone on
# stdout, one line on stderr that says why and what renders a video instead.
# $1 names the case in messages.
check_no_display() {
  local rc=$1 what=$2
  [ "$rc" -eq 3 ] || fail "$what: exit status $rc: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: stderr is not one line: $(cat "$work/err")"
  grep -q '^ulvenrak: cannot open a display (.*ulvenrak-capture --video' "$work/err" ||
    fail "$what: stderr: $(cat "$work/err")"
}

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
  no-data-folder)
    # Run from a folder without data/ (the project's root instead of build/):
    # one line for the folder, not one per file, and where to run it from.
    mkdir "$work/empty"
    (cd "$work/empty" && SDL_VIDEODRIVER=dummy "$bin") >"$work/out" 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fail "status $rc"
    printf '\n ULVENRAK by Vok & Morvellan\nProblem loading datas\n' | cmp -s - "$work/out" ||
      fail "stdout: $(cat "$work/out")"
    printf '%s\n' 'data/: no such folder under the working directory' \
      'ulvenrak: run it from the folder that holds data/ (in the project: cd build)' | cmp -s - "$work/err" ||
      fail "stderr: $(cat "$work/err")"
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
  own-device-missing)
    # An own device asked for by name and not there: the demo says so and
    # plays silently, as without any device.
    "$fixture" "$work/d" race
    for device in pipewire pulse; do
      (cd "$work/d" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=pulse "$bin" --audio $device) >"$work/out" \
        2>"$work/err" || fail "--audio $device: status $?: $(cat "$work/err")"
      grep -q "cannot open the sound device (--audio $device: no server answered); playing silently" \
        "$work/err" || fail "--audio $device: no word of what failed: $(cat "$work/err")"
    done
    ;;
  sound-libraries-quiet)
    # No sound card: ALSA's own complaints ("ALSA lib ... Unknown PCM
    # default", from an empty configuration here) stay off the terminal
    # unless --verbose or ULVENRAK_VERBOSE asks for them; the demo's own line
    # says what happened either way.
    "$fixture" "$work/d" race
    : >"$work/empty.conf"
    for c in "ULVENRAK_VERBOSE=::0" "ULVENRAK_VERBOSE=1::1" "ULVENRAK_VERBOSE=0::0" "ULVENRAK_VERBOSE=:--verbose:1"; do
      env=${c%%:*} rest=${c#*:} args=${rest%%:*} want=${rest#*:}
      # shellcheck disable=SC2086
      (cd "$work/d" && env "$env" ALSA_CONFIG_PATH="$work/empty.conf" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa \
        "$bin" $args) >"$work/out" 2>"$work/err" || fail "$c: status $?: $(cat "$work/err")"
      grep -q 'ulvenrak: cannot open the sound device (.*); playing silently' "$work/err" ||
        fail "$c: no word of the silent fallback: $(cat "$work/err")"
      got=0
      grep -q '^ALSA lib' "$work/err" && got=1
      [ $got = "$want" ] || fail "$c: ALSA's lines shown: $got, wanted $want: $(cat "$work/err")"
    done
    ;;
  no-display)
    # A display that is set but has no X server behind it, in a window and
    # full screen (where SDL_ListModes once crashed without one).
    "$fixture" "$work/d" race
    display=$(free_display)
    for args in "" "-w" "-w --scale 2"; do
      # shellcheck disable=SC2086
      (cd "$work/d" && DISPLAY=$display XAUTHORITY=/dev/null SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$bin" $args) \
        >"$work/out" 2>"$work/err"
      check_no_display $? "DISPLAY=$display '$args'"
      printf '\n ULVENRAK by Vok & Morvellan\n' | cmp -s - "$work/out" || fail "'$args': stdout: $(cat "$work/out")"
    done
    ;;
  text-mode-display)
    # SDL's text-mode drivers would draw the demo as characters into the
    # terminal (a megabyte of escape codes in 10 s) and end with status 0.
    # Where SDL has the driver it opens and is refused; where it has not,
    # it does not open: no display either way.
    "$fixture" "$work/d" race
    for driver in caca aalib; do
      (cd "$work/d" && SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy "$bin") >"$work/out" 2>"$work/err" </dev/null
      check_no_display $? "$driver"
      [ "$(wc -c <"$work/out")" -lt 4096 ] || fail "$driver: $(wc -c <"$work/out") bytes on stdout"
    done
    ;;
  window-escape) window_case press_escape ;;
  window-sigint)
    # Ctrl-C ends the demo as Escape does, and it then ends as the signal
    # does (status 130 in a shell); SIGTERM likewise (143).
    want_status=130 window_case signal_int ;;
  window-sigterm) want_status=143 window_case signal_term ;;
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
