#!/usr/bin/env bash
# Builds the demo and runs it from build/, which holds its data/ folder.
# Arguments go to the demo (./run.sh -w toggles full screen).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
ulv_install $ULV_BUILD_PACKAGES
ulv_build build
cd build
exec ./ulvenrak "$@"
