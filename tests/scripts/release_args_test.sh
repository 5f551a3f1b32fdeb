#!/usr/bin/env bash
# scripts/release.sh's command line: --help prints the usage and does
# nothing else; any other argument is refused (status 2) before anything is
# installed, built or wiped, so that build-release/ and dist/ survive.
# Usage: release_args_test.sh RELEASE.SH
set -u
release=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A stand-in project: the script under test, a set-up that records whether
# it was reached, and a build-release/ and dist/ holding a file each.
mkdir -p "$work/proj/scripts"
cp "$release" "$work/proj/scripts/release.sh"
# shellcheck disable=SC2016  # the stand-in expands $STUB_LOG when sourced
echo 'echo sourced >>"$STUB_LOG"' >"$work/proj/scripts/setup.sh"

# Each case: the arguments, the status expected, and a pattern that its
# stdout (help) or stderr (refusal) must hold.
cases=(
  "--help|0|stdout|^usage: scripts/release.sh \[--help\]"
  "-h|0|stdout|wipes build-release/ .* and dist/"
  "--dry-run|2|stderr|given: --dry-run"
  "dist|2|stderr|given: dist"
  "--quick --fast|2|stderr|given: --quick --fast"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args expected stream pattern <<<"$c"
  rm -rf "$work/proj/build-release" "$work/proj/dist"
  mkdir "$work/proj/build-release" "$work/proj/dist"
  touch "$work/proj/build-release/kept" "$work/proj/dist/kept"
  : >"$work/log"
  # shellcheck disable=SC2086
  (cd "$work/proj" && STUB_LOG="$work/log" bash scripts/release.sh $args >"$work/out" 2>"$work/err")
  status=$?
  [ "$status" = "$expected" ] || fail "release.sh $args: status $status, expected $expected"
  grep -Eq -- "$pattern" "$work/$( [ "$stream" = stdout ] && echo out || echo err)" ||
    fail "release.sh $args: no '$pattern' on $stream: $(cat "$work/out" "$work/err")"
  [ -s "$work/log" ] && fail "release.sh $args went on to the set-up"
  if [ ! -e "$work/proj/build-release/kept" ] || [ ! -e "$work/proj/dist/kept" ]; then
    fail "release.sh $args wiped build-release/ or dist/"
  fi
done
echo "ok"
