#!/usr/bin/env bash
# Builds the demo and runs it from build/, which holds its data/ folder.
# Arguments go to the demo (./run.sh -w toggles full screen).
# Without a display, renders the demo to build/ulvenrak.mp4 instead.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
ulv_install $ULV_BUILD_PACKAGES
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  ulv_install ffmpeg
  ulv_build build
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the demo to a video instead." >&2
  (cd build && ./ulvenrak-capture --video ulvenrak.mp4 --scale 2)
  echo "The demo is in $(pwd)/build/ulvenrak.mp4" >&2
  exit 0
fi
ulv_build build
cd build
exec ./ulvenrak "$@"
