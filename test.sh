#!/usr/bin/env bash
# Builds everything and runs every test: each part is a workflow of
# CMakePresets.json (configure, build, test), run with cmake --workflow
# --preset NAME after this script has installed the Debian packages it needs.
# ./test.sh --quick runs the workflow quick: build/ and its unit tests only,
# no web build, no sanitizers, no fuzzing, nothing that needs the network, a
# display or a reference player.
# ULV_SKIP leaves parts out, a list of words: package (the Debian package),
# web (the web build), sanitizers (ASan+UBSan and TSan), fuzzing, cross (the
# cross builds). ULV_FUZZING_SECONDS (20) is the fuzzing time per target.
# Each part installs only the Debian packages it needs, when it runs;
# ULV_NO_INSTALL=1 never installs (missing packages are listed and the run
# stops). Here every test runs: ULV_REQUIRE_TOOLS=1 makes a missing outside
# program or network a failure, where a plain ctest skips those tests.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# ULV_WEB=0, ULV_PACKAGE=0, ULV_SANITIZERS=0 and ULV_CROSS=0 are read as
# those words of ULV_SKIP (with a note), ULV_FUZZ_SECONDS as
# ULV_FUZZING_SECONDS.
skip=" ${ULV_SKIP:-} "
for old in WEB:web PACKAGE:package SANITIZERS:sanitizers CROSS:cross; do
  var=ULV_${old%%:*}
  if [ "${!var:-1}" = 0 ]; then
    skip+="${old#*:} "
    echo "note: $var=0 is now ULV_SKIP=${old#*:}" >&2
  fi
done
fuzz_seconds=${ULV_FUZZING_SECONDS:-${ULV_FUZZ_SECONDS:-20}}
[ "$fuzz_seconds" = 0 ] && skip+="fuzzing "
export ULV_SKIP="$skip"
runs() { case "$skip" in *" $1 "*) return 1 ;; esac; }

# ---- The quick loop: build/ and its unit tests ------------------------------
if [ $quick = 1 ]; then
  ulv_install $ULV_BUILD_PACKAGES clang-format-14
  ulv_install_sdl
  exec cmake --workflow --preset quick
fi
# ------------------------------------------------------------------------------

export ULV_REQUIRE_TOOLS=1
# The native tests' outside programs: a virtual display and input for the
# end-to-end tests, sound servers (PulseAudio, PipeWire) with a null sink for
# the sync tests and SDL 2 under one of them, the
# reference players, the encoder, man for the manual pages' tests (label
# package).
ulv_install $ULV_BUILD_PACKAGES $ULV_LINT_PACKAGES xvfb xauth xdotool x11-apps pulseaudio xmp openmpt123 ffmpeg \
  python3 man-db pipewire pipewire-pulse wireplumber dbus-daemon libsdl2-2.0-0
ulv_install_sdl
status=0
cmake --workflow --preset plain || status=1
# The picture against the heard sound, judged from outside (label sync), alone
# on the machine: its figures printed, a lead outside its limits a failure.
sync_run() {  # ctest's arguments; prints the figures, returns ctest's status
  local log rc
  log=$(mktemp)
  ctest "$@" >"$log" 2>&1
  rc=$?
  grep -E '^[0-9]+: (sound|pictures|lead|FAIL)|Test +#|tests passed' "$log" >&2
  rm -f "$log"
  return $rc
}
sync_run --preset sync || status=1

# ---- The Debian package: cpack, lintian, then installed with apt-get, run --
# from an empty folder and purged (tests/packaging/install_test.sh). The
# one-file page and its file:// tests are part of the web build below.
if runs package; then
  echo "== Debian package" >&2
  { deb=$(scripts/package.sh build) &&
    bash tests/packaging/install_test.sh "$deb" "$(ulv_readme_digest)"; } || status=1
fi

# ---- The web build: the page and the node build of the render loop ---------
# Its own tests in build-web/: the digest of the node build against the
# native one, and the page in headless Chromium and Firefox ESR and in
# WebKitGTK on a virtual display. Its data files come from build/.
if runs web; then
  echo "== Web build" >&2
  ulv_install $ULV_WEB_TEST_PACKAGES
  ulv_npm_ci || { echo "error: npm ci failed: the page's JavaScript linter is not installed" >&2; status=1; }
  cmake --workflow --preset web || status=1
  # The page's picture against the heard sound (label sync), one engine at a
  # time, counted as the native one above.
  sync_run --preset web-sync || status=1
fi
# ------------------------------------------------------------------------------
if runs sanitizers; then
  # The unit tests again under AddressSanitizer+UBSan, with the whole capture
  # and modplay on the modules the reference test fetched into build/ (label
  # whole); the thread tests and the live demo under ThreadSanitizer.
  echo "== ASan+UBSan build" >&2
  cmake --workflow --preset asan || status=1
  echo "== TSan build" >&2
  cmake --workflow --preset tsan || status=1
  echo "== The live demo under ThreadSanitizer, 20 s on PulseAudio and on PipeWire" >&2
  bash tests/core/live_tsan.sh "$PWD/build-tsan/ulvenrak" "$PWD/build-tsan" 20 || status=1
  ULV_LIVE_SERVER=pipewire bash tests/core/live_tsan.sh "$PWD/build-tsan/ulvenrak" "$PWD/build-tsan" 20 ||
    status=1
fi
if runs fuzzing; then
  # Every fuzz target for a bounded time, on the seeds and the inputs that
  # once broke something.
  echo "== Fuzzing, $fuzz_seconds s a target" >&2
  ulv_install clang-14 libclang-rt-14-dev
  { cmake --workflow --preset fuzzing >/dev/null &&
    tests/fuzz/run.sh build-fuzz "$fuzz_seconds" build-fuzz/fuzz-work build/data/tehas2.mod; } || status=1
fi
exit $status
