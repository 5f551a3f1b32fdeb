#!/usr/bin/env bash
# The cross build for ARCH computes what the native build computes: the data
# its generator writes and the capture's digest equal the native ones; the
# live demo starts under qemu-user with SDL's dummy drivers, runs its frame
# loop through a short song to the end of the timeline and exits with 0.
# On i386 (x87 maths) the rounding helpers' unit tests run there too.
#   cross_test.sh ARCH NATIVE_BUILD MAKE_FIXTURE_DATA
# Skipped (status 77) when ULV_SKIP names cross (or ULV_CROSS=0).
set -u
arch=$1 native=$2 fixture=$3
case " ${ULV_SKIP:-} " in *" cross "*) echo "skipped: ULV_SKIP names cross"; exit 77 ;; esac
[ "${ULV_CROSS:-1}" = 0 ] && { echo "skipped: ULV_CROSS=0"; exit 77; }
src=$(cd "$(dirname "$0")/../.." && pwd)
dir=$native/cross-$arch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL ($arch): $*" >&2; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The native values, the same way cross.sh computes them.
. "$src/scripts/setup.sh"  # ulv_data_hash
want_data=$(ulv_data_hash "$native/data")
want_digest=$(cd "$native" && ./ulvenrak-capture --digest) || fail "the native digest"

start=$SECONDS
bash "$src/scripts/cross.sh" "$arch" "$dir" >"$work/out" 2>"$work/err" || fail "cross.sh: $(tail -20 "$work/err")"
cat "$work/out"
echo "cross.sh $arch: $((SECONDS - start)) s"
grep -qx "data $arch $want_data" "$work/out" || fail "data differs from the native data ($want_data)"
grep -qx "digest $arch $want_digest" "$work/out" || fail "digest differs from the native digest ($want_digest)"

# The live demo: a module that races through the order list in about a
# second ends the timeline, and with it the frame loop.
"$fixture" "$work/d" race || fail "fixture data"
(cd "$work/d" && "$dir/run" "$dir/build/ulvenrak") >"$work/demo-out" 2>"$work/demo-err" ||
  fail "the demo exited with status $?: $(cat "$work/demo-err")"
grep -q "ULVENRAK by Vok & Morvellan" "$work/demo-out" || fail "no banner: $(cat "$work/demo-out")"
! grep -q "Problem loading datas" "$work/demo-out" || fail "the demo did not load its data"
echo "demo $arch: ran to the end of the timeline, status 0"

if [ "$arch" = i386 ]; then
  cmake -S "$src" -B "$dir/build" -DULV_TESTS=ON >/dev/null &&
    cmake --build "$dir/build" -j"$(nproc)" --target fp_tests >/dev/null || fail "building fp_tests"
  "$dir/run" "$dir/build/tests/fp_tests" || fail "fp_tests"
fi
exit 0
