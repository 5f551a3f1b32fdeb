#!/usr/bin/env bash
# The picture in step with the heard sound, judged from outside: the demo
# plays in a 320x240 window on an Xvfb screen of that size (16 bits, kept as
# a file) to a null sink on a sound server of the test's own (PulseAudio, or
# with ULV_SYNC_SERVER=pipewire a PipeWire with its PulseAudio server), SDL
# as ULV_SYNC_STACK sets it up (pulse, the default: classic SDL 1.2 with its
# PulseAudio driver; alsa: classic SDL 1.2 with its ALSA driver into
# PipeWire's ALSA plugin; sdl2: sdl12-compat over SDL 2 with its PipeWire
# driver; the packages that conflict with the installed ones are unpacked
# into BUILD_DIR/sound-stacks); sync_watch records the
# sink's monitor, takes each picture as it appears on the screen, identifies
# both against the offline capture and prints the lead of the picture over
# the sound (median, p95, max). Fails outside +-20 ms median, 40 ms p95.
# Usage: sync.sh ULVENRAK SYNC_WATCH BUILD_DIR SECONDS [DEMO_ARGUMENT...]
set -u
bin=$1 watch=$2 dir=$3 seconds=$4
shift 4
. "$(dirname "$0")/sync_common.sh"
. "$(dirname "$0")/../need_programs.sh"
. "$(dirname "$0")/unpacked.sh"
server=${ULV_SYNC_SERVER:-pulseaudio}
# The recorder's reads: 5 ms on PulseAudio; PipeWire runs its whole graph
# at the shortest cycle a stream asks for, and 5 ms reads there (a 128-frame
# cycle) lose sound on a busy machine, so 25 ms, a cycle below the demo's.
case $server in
pulseaudio)
  need_programs Xvfb pulseaudio parec
  . "$(dirname "$0")/null_sink.sh"
  read_ms=5 ;;
pipewire)
  need_programs Xvfb pipewire pipewire-pulse wireplumber dbus-daemon parec
  . "$(dirname "$0")/pipewire_sink.sh"
  read_ms=25 ;;
*) fail "ULV_SYNC_SERVER is pulseaudio or pipewire, not $server" ;;
esac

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

stacks=$dir/sound-stacks
case ${ULV_SYNC_STACK:-pulse} in
pulse) ;;
alsa)
  plugin=$(unpacked pipewire-alsa "$stacks") || exit $?
  lib=$(find "$plugin" -name libasound_module_pcm_pipewire.so | head -n 1)
  [ -n "$lib" ] || fail "no PipeWire ALSA plugin in $plugin"
  printf 'pcm_type.pipewire { lib "%s" }\nctl_type.pipewire { lib "%s" }\npcm.!default { type pipewire }\nctl.!default { type pipewire }\n' \
    "$lib" "${lib/pcm_pipewire/ctl_pipewire}" >"$HOME/.asoundrc"
  export SDL_AUDIODRIVER=alsa ;;
sdl2)
  if ! ldconfig -p | grep -q 'libSDL2-2\.0\.so\.0 '; then
    [ "${ULV_REQUIRE_TOOLS:-0}" = 1 ] && fail "needs SDL 2 (libsdl2-2.0-0), not installed"
    echo "skipped: needs SDL 2 (libsdl2-2.0-0), not installed"
    exit 77
  fi
  compat=$(unpacked libsdl1.2-compat "$stacks") || exit $?
  lib=$(find "$compat" -name libSDL-1.2.so.0 | head -n 1)
  [ -n "$lib" ] || fail "no libSDL-1.2.so.0 in $compat"
  export LD_LIBRARY_PATH=${lib%/*} SDL_AUDIODRIVER=pipewire ;;
*) fail "ULV_SYNC_STACK is pulse, alsa or sdl2, not $ULV_SYNC_STACK" ;;
esac

cd "$dir" || fail "no folder $dir"
"$watch" "$work/Xvfb_screen0" 0 24 1 "$seconds" \
  -- parec --raw --format=s16le --rate=44100 --channels=1 --latency-msec=$read_ms -d ulv_null.monitor \
  -- "$bin" "$@"
