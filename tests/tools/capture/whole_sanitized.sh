#!/usr/bin/env bash
# The whole capture of the demo (every frame to Y4M, the whole sound to WAV)
# on a sanitizer build, run from the build folder (data/ there). Any
# sanitizer report ends the program with a non-zero status.
# Usage: whole_sanitized.sh ULVENRAK-CAPTURE
set -u -o pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --wav "$work/a.wav" --y4m /dev/stdout 2>"$work/err" | sha256sum >"$work/y4m.sum"
rc=$?
if [ $rc -ne 0 ] || grep -q 'runtime error\|Sanitizer' "$work/err"; then
  echo "FAIL: status $rc" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "y4m $(cut -d' ' -f1 "$work/y4m.sum")"
echo "wav $(sha256sum <"$work/a.wav" | cut -d' ' -f1)"
