#!/usr/bin/env bash
# Runs one sync measurement (a ctest name: sync.native[.STACK] in build/, or
# sync.page.ENGINE in build-web/) RUNS times, each time with LOAD busy loops
# beside it, and prints each run's figures and verdict, then the count of
# passes. It shows whether the verdict depends on how busy the machine is.
# Usage: scripts/sync_load.sh TEST RUNS LOAD [NICE]
#   NICE: the busy loops' niceness (default 0, as ordinary work)
set -u
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h | --help | "")
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    [ -n "${1:-}" ]; exit $? ;;
esac
test=$1 runs=${2:-10} load=${3:-5} nice=${4:-0}
case $test in
  sync.native | sync.native.*) dir=build ;;
  sync.page.*) dir=build-web ;;
  *) echo "sync_load.sh: $test is not a sync measurement (sync.native[.STACK], sync.page.ENGINE)" >&2; exit 2 ;;
esac
[ -d "$dir" ] || { echo "sync_load.sh: no $dir: build it first" >&2; exit 1; }
pids=()
trap 'kill "${pids[@]}" 2>/dev/null' EXIT
for ((i = 0; i < load; i++)); do
  nice -n "$nice" bash -c 'while :; do :; done' &
  pids+=($!)
done
passed=0
for ((r = 1; r <= runs; r++)); do
  keep=$(mktemp -d)
  rmdir "$keep"
  out=$(cd "$dir" && ULV_SYNC_KEEP=$keep ctest -R "^$test\$" -V 2>&1)
  figures=$(grep -oE 'median [-0-9.]+ ms, p95 of size [0-9.]+ ms, max [-0-9.]+ ms' <<<"$out" | head -n 1)
  if grep -q '100% tests passed' <<<"$out"; then verdict=pass; passed=$((passed + 1)); else verdict=FAIL; fi
  [ -n "$figures" ] || figures=$(grep -m1 -E '^[0-9]+: (FAIL|.*[Ee]rror)' <<<"$out" || echo "no figures")
  if [ $verdict = FAIL ] && [ -f "$keep/pulse.log" ]; then
    echo "  the sound server's last lines: $(grep -E '^E:' "$keep/pulse.log" | tail -n 2 | tr '\n' ' ')"
  fi
  rm -rf "$keep"
  echo "$test run $r, load $(cut -d' ' -f1 /proc/loadavg): $figures - $verdict"
done
echo "$test: $passed of $runs passed with $load busy loops at nice $nice"
