#!/usr/bin/env bash
# The page's picture in step with the heard sound, judged from outside as
# sync.sh judges the native demo: the page plays in a browser window that
# fills an Xvfb screen (24 bits, kept as a file) to a PulseAudio null sink,
# both of the test's own; sync_watch records the sink's monitor, takes each
# picture as it appears on the screen where the page says its canvas is,
# identifies both against the offline capture and prints the lead of the
# picture over the sound (median, p95, max). Fails outside +-20 ms median,
# 40 ms p95, or with fewer than half the frames identified.
# Usage: sync_page.sh ENGINE SYNC_WATCH NATIVE_BUILD_DIR WEB_BUILD_DIR NODE SECONDS
# ENGINE: chromium | firefox | webkit. NATIVE_BUILD_DIR holds the data the
# capture is computed from.
set -u
engine=$1 watch=$2 native=$3 web=$4 node=$5 seconds=$6
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../core/sync_common.sh"
. "$here/../need_programs.sh"
need_programs Xvfb pulseaudio parec xdotool
[ -x "$watch" ] || fail "no $watch: build the native build first (cmake --build build)"

# A sound server of the test's own, with one null sink.
. "$here/../core/null_sink.sh"

# The screen: room for the picture at twice its size (640x480 device
# pixels) with a margin around it, where the page's own controls sit. No
# window manager: the browser places its window itself, at 0,0.
width=720 height=540
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -fbdir "$work" -nolisten tcp -noreset 3>"$work/displayfd" 2>/dev/null &
xvfb_pid=$!
read -r d <"$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$d"
# The pointer is drawn into the screen: out of the picture, in the corner.
xdotool mousemove $((width - 1)) $((height - 1)) || fail "cannot move the pointer"

# The browsers' profiles and folders go into the test's folder: the page
# program's process group is killed at the end, with no time to clean up.
mkdir "$work/tmp"
cd "$native" || fail "no folder $native"
"$watch" "$work/Xvfb_screen0" "@$work/geometry" "$seconds" \
  -- parec --raw --format=s16le --rate=44100 --channels=1 --latency-msec=5 -d ulv_null.monitor \
  -- env TMPDIR="$work/tmp" "$node" "$here/sync_page.mjs" "$engine" "$web" "$work/geometry" ${width}x${height}
