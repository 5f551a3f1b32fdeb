#!/usr/bin/env bash
# The picture in step with the heard sound, judged from outside: the demo
# plays in a 320x240 window on an Xvfb screen of that size (16 bits, kept as
# a file) to a PulseAudio null sink of the test's own; sync_watch records the
# sink's monitor, takes each picture as it appears on the screen, identifies
# both against the offline capture and prints the lead of the picture over
# the sound (median, p95, max). Fails outside +-20 ms median, 40 ms p95.
# Usage: sync.sh ULVENRAK SYNC_WATCH BUILD_DIR SECONDS [DEMO_ARGUMENT...]
set -u
bin=$1 watch=$2 dir=$3 seconds=$4
shift 4
. "$(dirname "$0")/sync_common.sh"
. "$(dirname "$0")/../need_programs.sh"
need_programs Xvfb pulseaudio parec

# A sound server of the test's own, with one null sink.
. "$(dirname "$0")/null_sink.sh"

# The screen: exactly the window's size, so the window covers it.
# -noreset: an X server resets when its last client leaves and refuses
# connections meanwhile; SDL's x11 driver opens and closes one connection to
# probe the server, then opens its own, which on a busy machine lands in
# that reset.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 320x240x16 -fbdir "$work" -nolisten tcp -noreset 3>"$work/displayfd" 2>/dev/null &
xvfb_pid=$!
read -r d <"$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$d" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=pulse

cd "$dir" || fail "no folder $dir"
"$watch" "$work/Xvfb_screen0" 0 24 1 "$seconds" \
  -- parec --raw --format=s16le --rate=44100 --channels=1 --latency-msec=5 -d ulv_null.monitor \
  -- "$bin" "$@"
