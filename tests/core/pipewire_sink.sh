# A PipeWire of the test's own, in the folder $work: the graph at 44100 Hz,
# its PulseAudio server (pipewire-pulse) and session manager (WirePlumber)
# on a session bus of their own, and one null sink (ulv_null; its monitor
# ulv_null.monitor records what it plays); ready once the sink is listed.
# Source it after setting work and fail(); adds the servers' process ids to
# pulse_pid and exports PULSE_SERVER, PIPEWIRE_RUNTIME_DIR and the bus.
export HOME=$work XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config PULSE_RUNTIME_PATH=$work/pulse
mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$PULSE_RUNTIME_PATH"
cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/rate.conf" <<'CONF'
context.properties = {
    default.clock.rate = 44100
    default.clock.allowed-rates = [ 44100 ]
}
CONF
mkfifo "$work/busfd"
dbus-daemon --session --nofork --address="unix:path=$work/bus" --print-address=3 3>"$work/busfd" \
  2>"$work/dbus.log" &
pulse_pid="$pulse_pid $!"
read -r DBUS_SESSION_BUS_ADDRESS <"$work/busfd" || fail "the session bus did not start: $(cat "$work/dbus.log")"
export DBUS_SESSION_BUS_ADDRESS PIPEWIRE_RUNTIME_DIR=$work
pipewire >"$work/pipewire.log" 2>&1 &
pulse_pid="$pulse_pid $!"
until [ -S "$work/pipewire-0" ]; do
  kill -0 $! 2>/dev/null || fail "PipeWire did not start: $(cat "$work/pipewire.log")"
done
wireplumber >"$work/wireplumber.log" 2>&1 &
pulse_pid="$pulse_pid $!"
pipewire-pulse >"$work/pulse.log" 2>&1 &
pulse_pid="$pulse_pid $!"
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
until pactl info >/dev/null 2>&1; do
  kill -0 $! 2>/dev/null || fail "pipewire-pulse did not start: $(cat "$work/pulse.log")"
done
pactl load-module module-null-sink sink_name=ulv_null rate=44100 channels=1 >/dev/null ||
  fail "PipeWire made no null sink"
until pactl list short sinks | grep -q ulv_null; do :; done
pactl set-default-sink ulv_null
