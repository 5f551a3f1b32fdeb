# The set-up both sync measurements share (tests/core/sync.sh,
# tests/web/sync_page.sh); source it. A folder of the test's own ($work),
# removed at the end with the Xvfb and the sound server the script starts
# (their process ids in xvfb_pid and pulse_pid, the sound servers' one or
# more), and fail MESSAGE.
# ULV_SYNC_KEEP=DIR copies the folder (the sound server's log, the screen's
# file) to DIR at the end, for a look after a failure.
work=$(mktemp -d)
xvfb_pid="" pulse_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill $pulse_pid 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && wait $pulse_pid 2>/dev/null
  [ -n "${ULV_SYNC_KEEP:-}" ] && cp -r "$work" "$ULV_SYNC_KEEP"; rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The measured processes (the sound server, the screen, the program watched
# and the recorder, all started from here) ahead of other work on the
# machine, where the test may raise its priority (as root): the verdict is
# on the picture's timing, not on how busy the machine is.
renice -n -10 -p $$ >/dev/null 2>&1 || true
