#!/usr/bin/env bash
# Builds everything and runs every test with ctest; ends with ctest's summary.
# ./test.sh --quick builds build/ and runs its unit tests only: no web build,
# no sanitizers, no fuzzing, nothing that needs the network, a display or a
# reference player.
# ULV_SANITIZERS=0 skips the sanitizer builds, ULV_WEB=0 the web build,
# ULV_PACKAGE=0 the Debian package and its install test;
# ULV_FUZZ_SECONDS (20) is the fuzzing time per target, 0 skips it. Each part
# installs only the Debian packages it needs, when it runs; ULV_NO_INSTALL=1
# never installs (missing packages are listed and the run stops).
# Here every test runs: ULV_REQUIRE_TOOLS=1 makes a missing outside program
# or network a failure, where a plain ctest skips those tests.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac

# ---- The quick loop: build/ and its unit tests ------------------------------
if [ $quick = 1 ]; then
  ulv_install $ULV_BUILD_PACKAGES
  ulv_install_sdl
  ulv_build build
  cd build
  exec ctest --output-on-failure -j"$(nproc)" -LE 'e2e|slow|reference|network|whole'
fi
# ------------------------------------------------------------------------------

export ULV_REQUIRE_TOOLS=1
# The native tests' outside programs: a virtual display and input for the
# end-to-end tests, a sound server with a null sink for the sync test, the
# reference players, the encoder, man for the manual pages' tests (label
# package).
ulv_install $ULV_BUILD_PACKAGES xvfb xauth xdotool x11-apps pulseaudio xmp openmpt123 ffmpeg python3 man-db
ulv_install_sdl
ulv_build build
status=0
(cd build && ctest --output-on-failure -j"$(nproc)" -LE sync) || status=1
# The picture against the heard sound, judged from outside (label sync): run
# and printed, not yet counted, since its median lead moves between runs by
# more than its ±20 ms limit on a busy machine (docs/sync.md).
(cd build && ctest --output-on-failure -V -L sync | grep -E '^[0-9]+: (sound|pictures|lead|FAIL)') ||
  echo "note: the sync measurement lay outside its limits or did not run (not counted)" >&2

# ---- The Debian package: cpack, lintian, then installed with apt-get, run --
# from an empty folder and purged (tests/packaging/install_test.sh). The
# one-file page and its file:// tests are part of the web build below.
# ULV_PACKAGE=0 skips it.
if [ "${ULV_PACKAGE:-1}" != 0 ]; then
  echo "== Debian package" >&2
  { deb=$(scripts/package.sh build) &&
    bash tests/packaging/install_test.sh "$deb" "$(ulv_readme_digest)"; } || status=1
fi

# ---- The web build: the page and the node build of the render loop ---------
# Its own ctest in build-web/: the digest of the node build against the
# native one, and the page in headless Chromium and Firefox ESR and in
# WebKitGTK on a virtual display. ULV_WEB=0 skips it.
if [ "${ULV_WEB:-1}" != 0 ]; then
  echo "== Web build" >&2
  ulv_install $ULV_WEB_TEST_PACKAGES
  if ulv_web_build >/dev/null; then
    (cd build-web && ctest --output-on-failure -j"$(nproc)") || status=1
  else
    echo "error: the web build failed" >&2
    status=1
  fi
fi
# ------------------------------------------------------------------------------
if [ "${ULV_SANITIZERS:-1}" != 0 ]; then
  # The unit tests again under AddressSanitizer+UBSan, with the whole capture
  # and modplay on the modules the reference test fetched into build/ (label
  # whole); the thread tests and the live demo under ThreadSanitizer.
  echo "== ASan+UBSan build" >&2
  ulv_build build-asan -DULV_SANITIZE=ON -DULV_BENCH=OFF -DULV_REFERENCE_MODULES="$PWD/build/reference-modules"
  (cd build-asan && ctest --output-on-failure -j"$(nproc)" -LE 'e2e|slow') || status=1
  echo "== TSan build" >&2
  ulv_build build-tsan -DULV_TSAN=ON -DULV_BENCH=OFF
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$(nproc)" -L 'threads') || status=1
  echo "== The live demo under ThreadSanitizer, 20 s" >&2
  bash tests/core/live_tsan.sh "$PWD/build-tsan/ulvenrak" "$PWD/build-tsan" 20 || status=1
fi
if [ "${ULV_FUZZ_SECONDS:-20}" != 0 ]; then
  # Every fuzz target for a bounded time, on the seeds and the inputs that
  # once broke something.
  echo "== Fuzzing, ${ULV_FUZZ_SECONDS:-20} s a target" >&2
  ulv_install clang-14 libclang-rt-14-dev
  { cmake -S . -B build-fuzz $(ulv_build_type build-fuzz RelWithDebInfo) -DULV_FUZZ=ON -DULV_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null &&
    cmake --build build-fuzz --target fuzz_targets -j"$(nproc)" >/dev/null &&
    tests/fuzz/run.sh build-fuzz "${ULV_FUZZ_SECONDS:-20}" build-fuzz/fuzz-work build/data/tehas2.mod; } || status=1
fi
exit $status
