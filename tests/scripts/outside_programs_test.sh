#!/usr/bin/env bash
# Tests that need an outside program, run where it is missing: a skip with
# the reason (GoogleTest's skip, or status 77 for ctest), and a failure where
# ULV_REQUIRE_TOOLS=1.
# Usage: outside_programs_test.sh PT_REFERENCE_TESTS ULVENRAK-CAPTURE CAPTURE_CLI_TEST.SH
set -u
pt_tests=$1 capture=$2 capture_cli=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A PATH with only the programs the tests below run, without the reference
# player and the encoder.
mkdir "$work/bin"
for p in bash sh mktemp rm dirname cat tail grep; do
  ln -s "$(command -v "$p")" "$work/bin/$p" || fail "no $p"
done
export PATH="$work/bin"
# The skips are what is tested first: not required, whatever the caller's
# setting (./test.sh requires every outside program).
unset ULV_REQUIRE_TOOLS

filter='ProTracker/Reference.matches_openmpt_in_length_loudness_and_spectrum/vibrato_skips_the_first_tick'
"$pt_tests" --gtest_filter="$filter" >"$work/out" 2>&1 || fail "openmpt123 missing: status $?: $(tail -n 5 "$work/out")"
grep -q "SKIPPED.*1 test" "$work/out" && grep -q "needs openmpt123" "$work/out" ||
  fail "openmpt123 missing: no skip with the reason: $(tail -n 8 "$work/out")"
ULV_REQUIRE_TOOLS=1 "$pt_tests" --gtest_filter="$filter" >"$work/out" 2>&1 &&
  fail "openmpt123 missing, ULV_REQUIRE_TOOLS=1: passed"

bash "$capture_cli" "$capture" video >"$work/out" 2>&1
rc=$?
[ $rc -eq 77 ] && grep -q "needs ffmpeg" "$work/out" || fail "ffmpeg missing: status $rc: $(cat "$work/out")"
ULV_REQUIRE_TOOLS=1 bash "$capture_cli" "$capture" video >"$work/out" 2>&1
rc=$?
[ $rc -eq 1 ] || fail "ffmpeg missing, ULV_REQUIRE_TOOLS=1: status $rc"
echo "ok"
