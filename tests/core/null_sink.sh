# A PulseAudio server of the test's own, in the folder $work, with one null
# sink (ulv_null; its monitor ulv_null.monitor records what it plays); ready
# once its socket answers. Source it after setting work and fail(); sets
# pulse_pid and exports PULSE_SERVER. The caller stops it (kill $pulse_pid).
export HOME=$work XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work PULSE_RUNTIME_PATH=$work PULSE_STATE_PATH=$work
pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
  --load="module-null-sink sink_name=ulv_null" \
  --load="module-native-protocol-unix socket=$work/native auth-anonymous=1" 2>"$work/pulse.log" &
pulse_pid=$!
export PULSE_SERVER=unix:$work/native
until pactl info >/dev/null 2>&1; do
  kill -0 "$pulse_pid" 2>/dev/null || fail "PulseAudio did not start: $(cat "$work/pulse.log")"
done
