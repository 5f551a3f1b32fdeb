#!/usr/bin/env bash
# Prints the performance table (see scripts/bench.py): the module player
# against xmp and openmpt123, the capture's speed, the time to the first
# picture from a fresh clone. ./scripts/bench.sh --quick skips the last.
# Ends by comparing the exact figures of docs/performance.md (instruction
# counts) with its run: status 1 when one differs; --write-docs writes them.
set -euo pipefail
for a in "$@"; do
  case $a in
    --quick | --write-docs) ;;
    *) echo "usage: ./scripts/bench.sh [--quick] [--write-docs]" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
. scripts/setup.sh
ulv_install $ULV_BUILD_PACKAGES valgrind xmp openmpt123 ffmpeg python3 xvfb xauth xdotool
ulv_install_sdl
ulv_build plain
python3 scripts/bench.py build "$@"
