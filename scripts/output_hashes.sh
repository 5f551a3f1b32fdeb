#!/usr/bin/env bash
# Every output byte a change that means to change no behaviour must keep: the
# demo's digest, the SHA-256 of its WAV, and of modplay's renders (default,
# --as-demo, --mono --interpolation nearest) of the demo's module and of each
# module under MODULE_DIR (the reference test fetches them into
# build/reference-modules). One line each; diff two runs, before and after.
# Usage: scripts/output_hashes.sh [BUILD_DIR [MODULE_DIR]]
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
build=$(cd "${1:-build}" && pwd)
modules=${2:-$build/reference-modules}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build"
echo "digest $(./ulvenrak-capture --digest)"
./ulvenrak-capture --wav "$work/demo.wav" 2>/dev/null
echo "demo.wav $(sha256sum <"$work/demo.wav" | cut -d' ' -f1)"
{
  echo "$build/data/tehas2.mod"
  [ -d "$modules" ] && find "$modules" -type f -iname '*.mod' | LC_ALL=C sort
} | while read -r m; do
  for setting in "" "--as-demo" "--mono --interpolation nearest"; do
    # shellcheck disable=SC2086
    if ./modplay $setting --wav "$work/out.wav" "$m" >/dev/null 2>&1; then
      h=$(sha256sum <"$work/out.wav" | cut -d' ' -f1)
    else
      h="status $?"
    fi
    name=${m#"$modules"/}
    echo "${name#"$build"/} [${setting:-default}] $h"
  done
done
