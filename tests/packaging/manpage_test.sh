#!/usr/bin/env bash
# A manual page formats without a warning from man, and names every option
# that the program's own --help lists.
# Usage: manpage_test.sh PROGRAM PAGE.gz
set -u
prog=$1 page=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings on $page: $warnings"
# The text without the overstrikes of bold and underlined letters.
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/.\x08//g') || fail "man cannot read $page"
help=$("$prog" --help) || fail "$prog --help: status $?"
options=$(grep -oE '(^|[ ,\[])--?[a-z][a-z0-9-]*' <<<"$help" | sed 's/^[ ,[]//' | sort -u)
[ -n "$options" ] || fail "no options in $prog --help"
for o in $options; do
  grep -qe "$o\b" <<<"$text" || fail "$page does not mention $o"
done
echo "ok: $(basename "$page"): no warnings, $(wc -w <<<"$options") options of --help"
