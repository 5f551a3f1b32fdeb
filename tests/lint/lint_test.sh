#!/usr/bin/env bash
# The checks themselves: each fails on a small folder that breaks its rule
# and passes on one that keeps it.
# Usage: lint_test.sh LINT_DIR
set -u
lint=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$lint/../need_programs.sh"

# Tag words: a line of a source file, and whether the check takes it.
while IFS='|' read -r line ok; do
  rm -rf "$work/t" && mkdir "$work/t" && printf '%s\n' "$line" >"$work/t/a.cpp"
  bash "$lint/tags_check.sh" "$work/t" >/dev/null 2>&1
  rc=$?
  [ $rc -eq "$ok" ] || fail "tags_check on '$line': status $rc, wanted $ok"
done <<'CASES'
int x;  // mended: a read past the table|0
  // quirk: kept because the demo's sound needs it|0
x = 1;  // period 113; protracker: the Amiga's lowest|0
int x;  // Mended: a read past the table|1
// Quirk: kept|1
x = 1;  // period 113; ProTracker: the Amiga's lowest|1
# Portable: rounded once|1
// vibrato depth / 127 (ProTracker: 128)|0
CASES

# Layout: a file as clang-format lays it out passes, one that is not fails.
need_programs clang-format-14
mkdir "$work/f" && cp "$lint/../../.clang-format" "$work/f/"
printf 'int f(int a) { return a + 1; }\n' >"$work/f/good.cpp"
bash "$lint/format_check.sh" "$work/f" >/dev/null 2>&1 || fail "format_check refused a formatted file"
printf 'int  f( int a ){return a+1;}\n' >"$work/f/bad.cpp"
bash "$lint/format_check.sh" "$work/f" 2>"$work/err" >/dev/null && fail "format_check took an unformatted file"
grep -q 'bad.cpp' "$work/err" || fail "format_check does not name the file: $(cat "$work/err")"
echo "ok: the checks catch what they are for"
