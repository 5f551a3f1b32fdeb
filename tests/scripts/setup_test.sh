#!/usr/bin/env bash
# The set-up scripts with apt, dpkg, pkg-config and cmake replaced by stubs:
# whichever package provides SDL 1.2 is kept, and only a machine with neither
# gets one installed; ULV_NO_INSTALL=1 and a machine without dpkg-query list
# the packages and stop; a folder's build type is kept; NODE_PATH stays inside
# the web build; run.sh takes --web anywhere and names the one-file page it
# made; test.sh installs only what its parts that run need.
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

# ULV_NO_INSTALL=1: the missing packages listed with what they give, apt
# never asked, and a failure.
: >"$work/log"
PATH="$work/bin:$PATH" STUB_INSTALLED="cmake" STUB_LOG="$work/log" ULV_NO_INSTALL=1 \
  bash -c ". '$setup' && ulv_install cmake ffmpeg" 2>"$work/err" && fail "ULV_NO_INSTALL=1: no failure"
[ -s "$work/log" ] && fail "ULV_NO_INSTALL=1: apt was asked '$(cat "$work/log")'"
grep -q "ffmpeg .*video encoder" "$work/err" || fail "ULV_NO_INSTALL=1: ffmpeg not listed: $(cat "$work/err")"
grep -q "cmake" "$work/err" && fail "ULV_NO_INSTALL=1: an installed package listed: $(cat "$work/err")"
PATH="$work/bin:$PATH" STUB_INSTALLED="cmake" STUB_LOG="$work/log" ULV_NO_INSTALL=1 \
  bash -c ". '$setup' && ulv_install cmake" || fail "ULV_NO_INSTALL=1: nothing missing, yet a failure"

# No dpkg-query or apt-get (not Debian): the packages named with what they
# give, and a failure, instead of trying to install every one.
mkdir "$work/nodeb"
ln -s "$work/bin/id" "$work/nodeb/id"
PATH="$work/nodeb" "$BASH" -c ". '$setup' && ulv_install cmake libpng-dev" 2>"$work/err" &&
  fail "without dpkg-query: no failure"
grep -q "no dpkg-query or apt-get" "$work/err" || fail "without dpkg-query: $(cat "$work/err")"
grep -q "libpng-dev .*PNG" "$work/err" || fail "without dpkg-query: libpng-dev not described: $(cat "$work/err")"

# cmake and emcmake record their arguments.
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $* NODE_PATH=${NODE_PATH-unset}" >>"$STUB_LOG"
STUB
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/emcmake"
chmod +x "$work/bin/cmake" "$work/bin/emcmake"
mkdir "$work/tree"

# Builds go through the presets of CMakePresets.json and pass no build type,
# so a folder configured before keeps its own.
: >"$work/log"
(cd "$work/tree" && PATH="$work/bin:$PATH" STUB_LOG="$work/log" bash -c ". '$setup' && ulv_build_targets ulvenrak")
grep -q -- "--preset plain" "$work/log" || fail "ulv_build_targets without the preset plain: $(cat "$work/log")"
grep -q "CMAKE_BUILD_TYPE" "$work/log" && fail "ulv_build_targets passed a build type: $(cat "$work/log")"

# The web build uses its preset (which gives emscripten's scripts their
# NODE_PATH) and leaves the caller's NODE_PATH alone.
: >"$work/log"
out=$(cd "$work/tree" && PATH="$work/bin:$PATH" STUB_LOG="$work/log" \
  bash -c "unset NODE_PATH; . '$setup' && ulv_web_build && echo \"\${NODE_PATH-unset}\"")
[ "$out" = unset ] || fail "NODE_PATH after ulv_web_build: '$out'"
grep -q -- "--build --preset web" "$work/log" || fail "web build without its preset: $(cat "$work/log")"

# run.sh and test.sh on a stand-in set-up that records what they would do.
scripts=$(dirname "$setup")
mkdir -p "$work/proj/scripts" "$work/proj/tests/core" "$work/proj/tests/fuzz"
cp "$scripts/../run.sh" "$scripts/../test.sh" "$work/proj/"
cat >"$work/proj/scripts/setup.sh" <<'STUB'
. "$REAL_SETUP"  # the package lists
ulv_install() { echo "install $*" >>"$STUB_LOG"; }
ulv_install_sdl() { :; }
ulv_build_targets() { mkdir -p build; echo "targets $*" >>"$STUB_LOG"; }
ulv_web_build() { echo "web build" >>"$STUB_LOG"; }
ulv_npm_ci() { echo "npm ci" >>"$STUB_LOG"; }
STUB
printf '#!/bin/sh\necho "ctest $*" >>"$STUB_LOG"\n' >"$work/bin/ctest"
chmod +x "$work/bin/ctest"
run_script() {  # run_script ENV... -- SCRIPT ARGS...: status, the log in $work/log, stderr in $work/err
  : >"$work/log"
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  (cd "$work/proj" && env PATH="$work/bin:$PATH" STUB_LOG="$work/log" REAL_SETUP="$setup" "${envs[@]}" \
    bash "$@" >/dev/null 2>"$work/err")
}
# The last message names the page's folder and the one-file page in it.
for args in "--web --no-serve" "--no-serve --web"; do
  # shellcheck disable=SC2086
  run_script DISPLAY=:99 -- run.sh $args || fail "run.sh $args: status $?"
  grep -qx "web build" "$work/log" || fail "run.sh $args: $(cat "$work/log")"
  grep -q "^targets" "$work/log" && fail "run.sh $args built the native demo: $(cat "$work/log")"
  grep -q "build-web/ (index.html" "$work/err" && grep -q "build-web/ulvenrak.html$" "$work/err" ||
    fail "run.sh $args: the page's files or the one-file page not named: $(cat "$work/err")"
done
run_script DISPLAY=:99 -- run.sh --scale 2 --web
[ $? -eq 2 ] || fail "run.sh --scale 2 --web: not refused"

# run.sh shows the demo where a display can show it and renders the video
# where none is set or the demo finds the one set unusable (its status 3);
# the demo's own status otherwise. Stand-ins for the demo (its status from
# $STUB_DEMO_STATUS) and the capture record their arguments.
mkdir -p "$work/proj/build"
printf '#!/bin/sh\necho "demo $*" >>"$STUB_LOG"\nexit "${STUB_DEMO_STATUS:-0}"\n' >"$work/proj/build/ulvenrak"
printf '#!/bin/sh\necho "capture $*" >>"$STUB_LOG"\n' >"$work/proj/build/ulvenrak-capture"
chmod +x "$work/proj/build/ulvenrak" "$work/proj/build/ulvenrak-capture"
while IFS='|' read -r display demo_status args want_status want_demo want_capture; do
  what="DISPLAY='$display', the demo's status $demo_status, run.sh $args"
  # shellcheck disable=SC2086
  run_script DISPLAY="$display" WAYLAND_DISPLAY= STUB_DEMO_STATUS="$demo_status" -- run.sh $args
  rc=$?
  [ $rc -eq "$want_status" ] || fail "$what: status $rc: $(cat "$work/log")"
  got_demo=$(grep '^demo' "$work/log") got_capture=$(grep '^capture' "$work/log")
  [ "$got_demo" = "$want_demo" ] || fail "$what: ran '$got_demo', not '$want_demo'"
  [ "$got_capture" = "$want_capture" ] || fail "$what: ran '$got_capture', not '$want_capture'"
done <<'CASES'
|0||0||capture --video ulvenrak.mp4 --scale 2 --preset veryfast
|0|--scale 3|0||capture --video ulvenrak.mp4 --scale 3 --preset veryfast
:99|0|-w|0|demo -w|
:99|3||0|demo |capture --video ulvenrak.mp4 --scale 2 --preset veryfast
:99|3|--scale 4|0|demo --scale 4|capture --video ulvenrak.mp4 --scale 4 --preset veryfast
:99|1||1|demo |
:99|130||130|demo |
CASES

# test.sh runs the workflows of its parts and installs only what they need:
# with every part but the plain one left out (by ULV_SKIP, or by the
# switches ULV_WEB=0, ULV_PACKAGE=0, ULV_SANITIZERS=0 and ULV_FUZZ_SECONDS=0
# that test.sh also takes) no clang, emscripten or chromium; with the
# web build and fuzzing, both; --quick runs the workflow quick and nothing
# else.
plain_only() {  # plain_only WHAT: the last run ran the plain workflow alone
  grep -q -- "--workflow --preset plain" "$work/log" || fail "test.sh ($1) ran no tests: $(cat "$work/log")"
  grep -Eq "(^| )clang-14( |$)|libclang|emscripten|chromium|npm" "$work/log" && fail "test.sh ($1) installed unneeded packages: $(cat "$work/log")"
  grep -Eq -- "--preset (web|asan|tsan|fuzzing)" "$work/log" && fail "test.sh ($1) ran a part left out: $(cat "$work/log")"
  return 0
}
run_script "ULV_SKIP=sanitizers web package fuzzing cross" -- test.sh || fail "test.sh (ULV_SKIP): status $?"
plain_only ULV_SKIP
run_script ULV_SANITIZERS=0 ULV_WEB=0 ULV_PACKAGE=0 ULV_FUZZ_SECONDS=0 -- test.sh || fail "test.sh (old switches): status $?"
plain_only "old switches"
run_script "ULV_SKIP=sanitizers package" ULV_FUZZING_SECONDS=1 -- test.sh
grep -q "emscripten" "$work/log" && grep -q "clang-14" "$work/log" &&
  grep -q -- "--workflow --preset web" "$work/log" && grep -q -- "--workflow --preset fuzzing" "$work/log" &&
  grep -qx "npm ci" "$work/log" ||
  fail "test.sh with web and fuzzing: $(cat "$work/log")"
run_script -- test.sh --quick || fail "test.sh --quick: status $?"
grep -Eq "xmp|openmpt123|ffmpeg|xvfb|emscripten|(^| )clang-14( |$)|clang-tidy" "$work/log" &&
  fail "test.sh --quick installed test tools: $(cat "$work/log")"
[ "$(grep -c -- '--preset' "$work/log")" = 1 ] && grep -q -- "--workflow --preset quick" "$work/log" ||
  fail "test.sh --quick: $(cat "$work/log")"
echo "ok"
