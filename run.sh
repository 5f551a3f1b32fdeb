#!/usr/bin/env bash
# Builds the demo and runs it from build/, which holds its data/ folder.
# Arguments go to the demo (./run.sh -w toggles full screen).
# Without a display, renders the demo to build/ulvenrak.mp4 instead.
# ./run.sh --web builds the web page into build-web/ and serves it on
# http://localhost:8000 until Ctrl-C; ./run.sh --web --no-serve only builds it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
if [ "${1:-}" = "--web" ]; then
  serve=1
  case "${2:-}" in
    "") ;;
    --no-serve) serve=0 ;;
    *) echo "usage: ./run.sh --web [--no-serve]" >&2; exit 2 ;;
  esac
  ulv_install $ULV_BUILD_PACKAGES $ULV_WEB_PACKAGES
  ulv_web_build
  echo "The page is in $(pwd)/build-web/ (index.html, ulvenrak.js, .wasm, .data)." >&2
  [ $serve = 1 ] || exit 0
  exec node web/serve.mjs build-web 8000
fi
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
