#!/usr/bin/env bash
# Runs the fuzz targets of a ULV_FUZZ build, each for a bounded time, on
# corpora kept in WORK between runs (seeded by make_seeds, the demo's module
# when given, and the inputs that once broke something, which run first).
# Usage: run.sh FUZZ_BUILD_DIR SECONDS_PER_TARGET WORK_DIR [DEMO_MODULE] [TARGET...]
# Fails when a target reports a crash, a leak, a timeout or a sanitizer
# report; the input that did it is kept in WORK_DIR/TARGET/artifacts.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) seconds=$2
mkdir -p "$3"
work=$(cd "$3" && pwd)
demo=${4:-}
shift $(($# < 4 ? $# : 4))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(replay songend data)
[ -z "$demo" ] || demo=$(cd "$(dirname "$demo")" && pwd)/$(basename "$demo")

"$build/tests/make_seeds" "$work/seeds" $demo || exit 1
status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp -n "$work/seeds/$t"/* "$work/$t/corpus/"
  # Inputs that once broke something: each must run clean.
  if compgen -G "$here/regressions/$t/*" >/dev/null; then
    "$build/tests/fuzz_$t" -runs=1 "$here/regressions/$t"/* >"$work/$t/regressions.log" 2>&1 ||
      { echo "fuzz_$t: a regression input fails again:" >&2; tail -n 30 "$work/$t/regressions.log" >&2; status=1; }
  fi
  # Paths are absolute: the data target works in a folder of its own.
  "$build/tests/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" >"$work/$t/last.log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/last.log")
  cov=$(grep -o 'cov: [0-9]*' "$work/$t/last.log" | tail -n 1)
  echo "fuzz_$t: ${seconds} s, ${execs:-?} executions, ${cov:-cov: ?} edges, status $rc"
  if [ $rc -ne 0 ]; then
    echo "fuzz_$t found a problem (input kept in $work/$t/artifacts):" >&2
    grep -E 'ERROR|runtime error|SUMMARY' "$work/$t/last.log" | head -n 5 >&2
    status=1
  fi
done
exit $status
