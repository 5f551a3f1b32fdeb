#!/usr/bin/env bash
# Builds the demo and runs it from build/, which holds its data/ folder.
# Arguments go to the demo (./run.sh -w toggles full screen, ./run.sh --scale 3
# opens a 960x720 window). Without a display, or with one the demo cannot
# open, renders the demo to build/ulvenrak.mp4 instead, enlarged by --scale N
# (default 2).
# ./run.sh --web builds the web page into build-web/ and serves it on
# http://localhost:8000 until Ctrl-C; ./run.sh --web --no-serve only builds it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
web=0
for a in "$@"; do [ "$a" = --web ] && web=1; done
if [ $web = 1 ]; then
  # --web anywhere among the arguments; beside it only --no-serve.
  serve=1
  for a in "$@"; do
    case $a in
      --web) ;;
      --no-serve) serve=0 ;;
      *) echo "usage: ./run.sh --web [--no-serve]" >&2; exit 2 ;;
    esac
  done
  ulv_install $ULV_BUILD_PACKAGES $ULV_WEB_PACKAGES
  ulv_install_sdl
  ulv_web_build
  echo "The page is in $(pwd)/build-web/ (index.html, ulvenrak.js, .wasm, .data);" >&2
  echo "the same page as one file, to open from disk with no server: $(pwd)/build-web/ulvenrak.html" >&2
  [ $serve = 1 ] || exit 0
  exec node web/serve.mjs build-web 8000
fi
ulv_install $ULV_BUILD_PACKAGES
ulv_install_sdl

# The demo as a video, for a machine where no display can show it.
render_video() {
  ulv_install ffmpeg
  ulv_build_targets ulvenrak-capture ulv_data
  local scale=2 args=("$@") i
  for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
      --scale) scale=${args[i + 1]:-2} ;;
      --scale=*) scale=${args[i]#--scale=} ;;
    esac
  done
  # veryfast: about half the encoding time of x264's default for a file a few
  # per cent larger; ulvenrak-capture --preset medium makes the smallest.
  (cd build && ./ulvenrak-capture --video ulvenrak.mp4 --scale "$scale" --preset veryfast)
  echo "The demo is in $(pwd)/build/ulvenrak.mp4" >&2
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the demo to a video instead." >&2
  render_video "$@"
  exit 0
fi
ulv_build_targets ulvenrak ulv_data
# Status 3: the display that is set cannot show the demo (no X server
# answers there, or SDL found only a text-mode driver); the demo has said why.
status=0
(cd build && ./ulvenrak "$@") || status=$?
if [ $status = 3 ]; then
  echo "No usable display: rendering the demo to a video instead." >&2
  render_video "$@"
  exit 0
fi
exit $status
