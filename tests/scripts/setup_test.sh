#!/usr/bin/env bash
# The set-up scripts' choice of SDL 1.2 package, with apt, dpkg and
# pkg-config replaced by stubs: whichever package provides SDL 1.2 is kept,
# and only a machine with neither gets one installed.
# Usage: setup_test.sh SETUP.SH
set -u
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
# pkg-config: "sdl" exists when $STUB_SDL_PC is 1.
cat >"$work/bin/pkg-config" <<'STUB'
#!/bin/sh
[ "$1" = --exists ] && [ "$2" = sdl ] && [ "${STUB_SDL_PC:-0}" = 1 ]
STUB
# dpkg-query: the packages in $STUB_INSTALLED are installed.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for p in $STUB_INSTALLED; do [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }; done
exit 1
STUB
# apt-get: records what it is asked.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$STUB_LOG"
STUB
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*

# Each case: pkg-config knows sdl, installed packages, what apt must install
# ("" for nothing).
run_case() {
  local pc=$1 installed=$2 expected=$3
  : >"$work/log"
  PATH="$work/bin:$PATH" STUB_SDL_PC=$pc STUB_INSTALLED=$installed STUB_LOG="$work/log" \
    bash -c ". '$setup' && ulv_install_sdl" || fail "ulv_install_sdl failed (pc=$pc, installed='$installed')"
  local asked
  asked=$(grep -o 'install .*' "$work/log" | sed 's/^install -y -qq --no-install-recommends //')
  [ "$asked" = "$expected" ] || fail "pc=$pc installed='$installed': apt was asked for '$asked', expected '$expected'"
}

run_case 1 "" ""                                      # pkg-config finds SDL 1.2: nothing to do
run_case 0 "libsdl1.2-compat-dev" ""                  # the replacement is there: never swapped
run_case 0 "libsdl1.2-dev" ""                         # the classic one is there
run_case 1 "libsdl1.2-compat-dev" ""
run_case 0 "" "libsdl1.2-dev"                         # neither: the classic one is installed
echo "ok"
