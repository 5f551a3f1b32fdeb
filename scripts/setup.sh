# Shared set-up for run.sh and test.sh: installs missing Debian packages and
# configures and builds the project in build/. Source it; do not run it.

# Packages needed to build and run the demo and its tools. SDL 1.2 is not in
# the list: ulv_install_sdl takes whichever package provides it.
ULV_BUILD_PACKAGES="build-essential cmake pkg-config libgtest-dev libbenchmark-dev
  libpng-dev libsndfile1-dev libfreetype-dev fonts-dejavu-core nettle-dev"

# Installs the packages of "$@" that are not installed yet.
ulv_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "error: missing packages (${missing[*]}) and no root rights or sudo to install them" >&2
      return 1
    fi
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# SDL 1.2 for building: any development package that gives pkg-config the
# module "sdl" will do, the classic library (libsdl1.2-dev on Debian 12) or
# its replacement on top of SDL 2 (libsdl1.2-compat-dev on Debian 12, named
# libsdl1.2-dev from Debian 13 on). The two conflict, so one that is there
# is never swapped for the other; with neither, the classic one is installed
# (on newer Debian that name brings the replacement).
ulv_install_sdl() {
  if pkg-config --exists sdl 2>/dev/null; then return 0; fi
  local p
  for p in libsdl1.2-dev libsdl1.2-compat-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && return 0
  done
  ulv_install libsdl1.2-dev
}

# Configures and builds build/ (or the folder in $1 with extra cmake options
# in the rest of the arguments).
ulv_build() {
  local dir=${1:-build}
  shift || true
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build "$dir" -j"$(nproc)"
}

# Configures build/ and builds only the targets named: what run.sh runs,
# without the tests, benchmarks and other tools.
ulv_build_targets() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build build -j"$(nproc)" --target "$@"
}

# ---- The web build ----------------------------------------------------------
# Debian's emscripten (with its node) builds the page; chromium and firefox-esr
# run its tests, firefox-esr with a sound server of the test's own (pulseaudio).
ULV_WEB_PACKAGES="emscripten"
ULV_WEB_TEST_PACKAGES="emscripten chromium firefox-esr pulseaudio"

# Builds the page and the node build of the capture into build-web/. The
# generated data files and glyph source come from the native build in build/
# (only those targets are built there).
ulv_web_build() {
  export NODE_PATH=/usr/share/nodejs  # emscripten's node scripts
  ulv_build_targets ulv_data ulv_glyphs >/dev/null &&
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DULV_NATIVE_BUILD="$PWD/build" >/dev/null &&
    cmake --build build-web -j"$(nproc)"
}
