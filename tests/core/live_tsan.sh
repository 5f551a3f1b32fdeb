#!/usr/bin/env bash
# The live demo under ThreadSanitizer: in a window on Xvfb, playing to a
# null sink of a sound server of the test's own (PulseAudio, or PipeWire
# with ULV_LIVE_SERVER=pipewire; the sound device's thread, the heard clock
# and the device's word all run), for SECONDS seconds,
# then Escape. Passes when the demo ends with status 0 after the key and
# ThreadSanitizer reported nothing (halt_on_error: a report ends the program
# at once). What races inside the PulseAudio client library, which is not
# built with ThreadSanitizer and so shows its own locking as races, is
# suppressed (tests/core/pulse.tsan.supp); the suppressions file given is
# added to that.
# Usage: live_tsan.sh ULVENRAK DATA_PARENT_DIR SECONDS [SUPPRESSIONS]
set -u
bin=$1 dir=$2 seconds=$3 supp=${4:-}
work=$(mktemp -d)
xvfb_pid="" demo_pid="" pulse_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill $pulse_pid 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/err" ] && head -c 4000 "$work/err" >&2; exit 1; }

mkfifo "$work/displayfd"
# -noreset: an X server resets when its last client leaves and refuses
# connections meanwhile; SDL's x11 driver opens and closes one connection to
# probe the server, then opens its own, which on a busy machine lands in
# that reset.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>/dev/null &
xvfb_pid=$!
read -r d <"$work/displayfd" || fail "Xvfb did not start"
server=${ULV_LIVE_SERVER:-pulseaudio}
case $server in
pulseaudio) . "$(dirname "$0")/null_sink.sh" ;;
pipewire) . "$(dirname "$0")/pipewire_sink.sh" ;;
*) fail "ULV_LIVE_SERVER is pulseaudio or pipewire, not $server" ;;
esac
export DISPLAY=":$d" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=pulse
cat "$(dirname "$0")/pulse.tsan.supp" ${supp:+"$supp"} >"$work/tsan.supp"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$work/tsan.supp"

# The demo's own stream on each server (on PulseAudio itself only when
# asked for by name).
(cd "$dir" && exec "$bin" --verbose --audio "${server%audio}") >"$work/out" 2>"$work/err" &
demo_pid=$!
# The window, while the demo lives (a demo that fails at start never opens one).
wid=""
while [ -z "$wid" ]; do
  kill -0 "$demo_pid" 2>/dev/null || { wait "$demo_pid"; fail "ended with status $? before its window opened"; }
  wid=$(xdotool search --name '^Ulvenrak by Vok & Morvellan$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] || sleep 0.1
done
sleep "$seconds"  # the run's length, as asked: not a timing check
kill -0 "$demo_pid" 2>/dev/null || { wait "$demo_pid"; fail "the demo ended early with status $?"; }
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
xdotool key Escape
wait "$demo_pid"
rc=$?
demo_pid=""
[ $rc -eq 0 ] || fail "status $rc after Escape"
! grep -q 'ThreadSanitizer' "$work/err" || fail "ThreadSanitizer report"
! grep -q 'playing silently' "$work/err" || fail "the sound device did not open"
device=$(sed -n 's/^ulvenrak: sound device: //p' "$work/err")
echo "live demo under ThreadSanitizer, to a $server null sink through its device \"$device\": ${seconds} s, Escape, status 0, no report"
