#!/usr/bin/env bash
# Builds the Debian package ulvenrak_VERSION_ARCH.deb in a build folder
# (default build/, configured when it is not) with cpack;
# checks it with lintian (an error fails, warnings are shown) and prints the
# package's path. File times are the commit's (SOURCE_DATE_EPOCH), so the
# same build gives the same bytes.
# Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ulv_install dpkg-dev lintian >&2  # dpkg-shlibdeps for the dependencies
build=${1:-build}
# Configured (again) so that packaging builds only what it installs, not the
# tests and benchmarks as well.
if [ ! -f "$build/CMakeCache.txt" ]; then
  ulv_install $ULV_BUILD_PACKAGES >&2
  ulv_install_sdl >&2
fi
cmake -S . -B "$build" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target ulv_installables >/dev/null
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
  export SOURCE_DATE_EPOCH
fi
rm -f "$build"/ulvenrak_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/ulvenrak_*.deb)
# Kept warning: package-section-games-but-has-usr-bin (modplay and
# ulvenrak-capture are general commands, in bin/; the demo is in games/).
report=$(lintian --info --pedantic "$deb" 2>&1 || true)
[ -z "$report" ] || echo "$report" | grep -E '^[EWX]:' >&2 || true
if grep -q '^E:' <<<"$report"; then
  echo "error: lintian reports errors on $deb" >&2
  exit 1
fi
readlink -f "$deb"
