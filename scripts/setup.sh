# Shared set-up for run.sh and test.sh: installs missing Debian packages and
# configures and builds the project in build/. Source it; do not run it.

# Packages needed to build and run the demo and its tools. SDL 1.2 is not in
# the list: ulv_install_sdl takes whichever package provides it.
ULV_BUILD_PACKAGES="build-essential cmake pkg-config libgtest-dev libbenchmark-dev
  libpng-dev libsndfile1-dev libfreetype-dev fonts-dejavu-core nettle-dev libpulse-dev libpipewire-0.3-dev"

# What each package gives, for the lists the scripts print when they cannot
# install (one line per package).
ulv_package_what() {
  case $1 in
    build-essential) echo "the C++ compiler (g++) and make" ;;
    cmake) echo "the build system" ;;
    pkg-config) echo "finding the libraries below" ;;
    libgtest-dev) echo "GoogleTest, the unit tests' framework" ;;
    libbenchmark-dev) echo "Google Benchmark, the benchmarks" ;;
    libpng-dev) echo "PNG output of the tools" ;;
    libsndfile1-dev) echo "WAV input and output of the tools" ;;
    libfreetype-dev) echo "the generator's text rendering" ;;
    fonts-dejavu-core) echo "the font the generator draws text with" ;;
    nettle-dev) echo "SHA-256 for the capture's --digest" ;;
    libpulse-dev) echo "the demo's own PulseAudio stream, which tells what is heard (the picture in step)" ;;
    libpipewire-0.3-dev) echo "the demo's own PipeWire stream, which tells what is heard (the picture in step)" ;;
    libsdl1.2-dev | libsdl1.2-compat-dev) echo "SDL 1.2: window, events, sound" ;;
    ffmpeg) echo "the video encoder (ulvenrak-capture --video)" ;;
    xvfb | xauth) echo "a virtual display for the end-to-end tests" ;;
    xdotool) echo "keys and clicks in the end-to-end tests" ;;
    x11-apps) echo "xwd, screenshots in the end-to-end tests" ;;
    xmp | openmpt123) echo "a reference module player for the comparison tests" ;;
    python3) echo "the reference comparison script" ;;
    clang-14 | libclang-rt-14-dev) echo "clang and libFuzzer, the fuzz targets" ;;
    clang-format-14) echo "the C++ layout check (.clang-format)" ;;
    clang-tidy-14) echo "the static checks (.clang-tidy)" ;;
    emscripten) echo "the compiler of the web page" ;;
    npm) echo "installs the pinned JavaScript linter (npm ci)" ;;
    chromium) echo "a headless browser for the web page's tests" ;;
    firefox-esr) echo "the second headless browser for the web page's tests" ;;
    pulseaudio) echo "a null sound device for the sync and browser tests (parec records it)" ;;
    pipewire | pipewire-pulse | wireplumber | dbus-daemon) echo "PipeWire with a null sink for the sync tests" ;;
    libsdl2-2.0-0) echo "SDL 2, under sdl12-compat in a sync test" ;;
    webkit2gtk-driver) echo "WebKitGTK's WebDriver, the third browser engine of the web page's tests" ;;
    gir1.2-webkit2-4.1 | python3-gi) echo "WebKitGTK from Python: the test browser the WebKit tests drive" ;;
    gstreamer1.0-plugins-base | gstreamer1.0-plugins-good) echo "WebKitGTK's sound output (Web Audio to PulseAudio)" ;;
    dpkg-dev) echo "dpkg-shlibdeps, the package's library dependencies" ;;
    lintian) echo "Debian's package checker" ;;
    man-db) echo "man, the manual pages' checks" ;;
    qemu-user) echo "runs the cross builds' programs (scripts/cross.sh)" ;;
    g++-i686-linux-gnu | g++-arm-linux-gnueabihf | g++-aarch64-linux-gnu) echo "a cross compiler (scripts/cross.sh)" ;;
    *) echo "" ;;
  esac
}

# Prints the packages of "$@", one a line with what each gives.
ulv_package_list() {
  local p
  for p in "$@"; do printf '  %-22s %s\n' "$p" "$(ulv_package_what "$p")" >&2; done
}

# Installs the packages of "$@" that are not installed yet. Fails, listing
# the packages instead, where it cannot or must not install: with
# ULV_NO_INSTALL=1 (it never installs), without dpkg-query and apt-get (not
# Debian: it cannot tell what is there), without root rights or sudo.
ulv_install() {
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "error: this machine has no dpkg-query or apt-get, so these Debian packages cannot be" >&2
    echo "checked or installed; install what they provide by other means and build with cmake" >&2
    echo "(README, 'Test it'):" >&2
    ulv_package_list "$@"
    return 1
  fi
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${ULV_NO_INSTALL:-0}" = 1 ]; then
    echo "error: missing Debian packages, and ULV_NO_INSTALL=1 forbids installing them:" >&2
    ulv_package_list "${missing[@]}"
    echo "Install them (sudo apt-get install ${missing[*]}) or run without ULV_NO_INSTALL." >&2
    return 1
  fi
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

# Configures and builds with the preset $1 of CMakePresets.json (plain,
# asan, tsan, fuzzing, web, cross-ARCH; each names its folder), extra cmake
# options in the rest of the arguments. A folder configured before keeps its
# build type (RelWithDebInfo unless chosen otherwise).
ulv_build() {
  local preset=${1:-plain}
  shift || true
  cmake --preset "$preset" "$@" >/dev/null &&
    cmake --build --preset "$preset" -j"$(nproc)"
}

# Configures build/ and builds only the targets named: what run.sh runs,
# without the tests, benchmarks and other tools.
ulv_build_targets() {
  cmake --preset plain >/dev/null &&
    cmake --build --preset plain -j"$(nproc)" --target "$@"
}

# ---- The web build ----------------------------------------------------------
# Debian's emscripten (with its node) builds the page; chromium, firefox-esr
# and WebKitGTK (its WebDriver and a test browser of our own in Python, on a
# virtual display) run its tests, firefox-esr and WebKitGTK with a sound
# server of the test's own (pulseaudio; WebKitGTK reaches it through
# GStreamer).
# The code's checks (tests/lint): its layout, and clang-tidy in the full run.
ULV_LINT_PACKAGES="clang-format-14 clang-tidy-14"
ULV_WEB_PACKAGES="emscripten"
ULV_WEB_TEST_PACKAGES="emscripten chromium firefox-esr pulseaudio webkit2gtk-driver gir1.2-webkit2-4.1
  python3-gi xvfb gstreamer1.0-plugins-base gstreamer1.0-plugins-good"

# Builds the page and the node build of the capture into build-web/. The
# generated data files and glyph source come from the native build in build/
# (only those targets are built there). The preset gives emscripten's node
# scripts their NODE_PATH.
ulv_web_build() {
  ulv_build_targets ulv_data ulv_glyphs >/dev/null && ulv_build web
}

# The JavaScript linter at the version package-lock.json pins, into
# node_modules/ of the working directory (the project's folder) by npm ci;
# Debian's npm is installed where no npm is there. Installs nothing with
# ULV_NO_INSTALL=1 (the lint test then says it is skipped), nor where
# node_modules/ is newer than the lock.
ulv_npm_ci() {
  [ "${ULV_NO_INSTALL:-0}" = 1 ] && return 0
  [ node_modules/.package-lock.json -nt package-lock.json ] && return 0
  command -v npm >/dev/null 2>&1 || ulv_install npm || return 1
  npm ci --ignore-scripts --no-audit --no-fund >/dev/null
}

# ---- Checking a build --------------------------------------------------------
# The SHA-256 of the data files in folder $1 concatenated in the byte order of
# their names: the data hash that cross builds are compared by.
ulv_data_hash() {
  (cd "$1" && LC_ALL=C ls | while read -r f; do cat "$f"; done | sha256sum | cut -d' ' -f1)
}

# The demo's digest as the README gives it (the first line of 64 hex digits
# indented as code), from the README in the working directory.
ulv_readme_digest() {
  grep -oE '^    [0-9a-f]{64}$' README.md | head -n 1 | tr -d ' '
}
