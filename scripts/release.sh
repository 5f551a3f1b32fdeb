#!/usr/bin/env bash
# Makes dist/ from a clean build of the checked-out commit:
#   ulvenrak_VERSION_ARCH.deb        the Debian package
#   ulvenrak-VERSION-web.tar.gz      the page folder, for any static web host
#   ulvenrak-VERSION.html            the page as one file, to open from disk
#   ulvenrak-VERSION-1080p.mp4       1920x1080 video for video sites
#   ulvenrak-VERSION.png             a screenshot
#   RELEASE.txt                      what it is, how to run each form, the digest
#   SHA256SUMS
# Every file comes out the same on every run from the same commit on the same
# Debian: times are the commit's (SOURCE_DATE_EPOCH), archives are sorted,
# gzip writes no name or time, encoders run with fixed threads and bit-exact
# flags. The builds go to build-release/, wiped first.
# Usage: scripts/release.sh [--help]; any other argument is refused before
# anything is installed or wiped.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/release.sh [--help]

Makes dist/ from a clean build of the checked-out commit: the Debian package,
the page folder as a .tar.gz, the one-file page, a 1920x1080 video, a
screenshot, RELEASE.txt and SHA256SUMS, the same bytes on every run from the
same commit. It first wipes build-release/ (where it builds) and dist/, and
installs the Debian packages it needs when they are missing.
EOF
}
for a in "$@"; do
  case $a in
    -h | --help) usage; exit 0 ;;
  esac
done
if [ $# -gt 0 ]; then
  echo "error: release.sh takes no arguments but --help (given: $*); nothing was done" >&2
  echo "usage: scripts/release.sh [--help]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
. scripts/setup.sh
ulv_install $ULV_BUILD_PACKAGES $ULV_WEB_PACKAGES ffmpeg
ulv_install_sdl
export NODE_PATH=/usr/share/nodejs  # emscripten's node scripts
start=$(date +%s)

src=$PWD
version=$(sed -n 's/^project(ulvenrak VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "error: no version in CMakeLists.txt's project()" >&2; exit 1; }
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
  { echo "error: release.sh runs in a git checkout (it takes the commit's time)" >&2; exit 1; }
export SOURCE_DATE_EPOCH
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "warning: the checkout has uncommitted changes; dist/ will not match the commit" >&2

work=build-release native=build-release/native web=build-release/web
rm -rf "$work" dist
mkdir -p "$work" dist
step() { echo "== $* ($(($(date +%s) - start)) s)" >&2; }

# Native build: only what the package and the web build need. Source paths
# are written relative (-ffile-prefix-map), so the binaries do not depend on
# where the checkout is; Debian's usual hardening flags.
step "Native build"
flags="-ffile-prefix-map=$src/=  -D_FORTIFY_SOURCE=2 -fstack-protector-strong"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULV_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" >/dev/null
cmake --build "$native" -j"$(nproc)" --target ulv_installables ulv_glyphs >/dev/null

# The digest of this build must be the one the README gives.
digest=$(cd "$native" && ./ulvenrak-capture --digest)
readme_digest=$(ulv_readme_digest)
if [ "$digest" != "$readme_digest" ]; then
  echo "error: this build's digest $digest is not the README's $readme_digest" >&2
  exit 1
fi

step "Debian package"
deb_path=$(scripts/package.sh "$native")
deb=$(basename "$deb_path")
cp "$deb_path" dist/

step "Web build"
emcmake cmake -S . -B "$web" -DCMAKE_BUILD_TYPE=Release -DULV_NATIVE_BUILD="$src/$native" >/dev/null
cmake --build "$web" -j"$(nproc)" --target ulvenrak_one_file >/dev/null
cp "$web/ulvenrak.html" "dist/ulvenrak-$version.html"
folder=ulvenrak-$version-web
mkdir "$work/$folder"
cp "$web/index.html" "$web/ulvenrak.js" "$web/ulvenrak.wasm" "$web/ulvenrak.data" "$work/$folder/"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --mode=u=rwX,go=rX --format=gnu -C "$work" -cf - "$folder" | gzip -9n >"dist/$folder.tar.gz"

# Video for video sites: the picture enlarged 4 times (1280x960, the largest
# whole factor that fits 1080 rows) and centred on black in 1920x1080; H.264
# High profile, 2 B-frames, closed GOPs of 12 frames (half the 25 frames a
# second), CRF 18 held under 8 Mbit/s; AAC-LC 384 kbit/s stereo at 48 kHz
# (the demo's mono sound on both channels); the index at the front. x264's
# veryfast preset: the sites encode again anyway, and slower presets took
# several times as long here for a somewhat smaller file.
step "Video"
(cd "$native" && ./ulvenrak-capture --wav "$src/$work/sound.wav")
(cd "$native" && ./ulvenrak-capture --y4m /dev/stdout --scale 4) |
  ffmpeg -hide_banner -loglevel error -nostdin -y -f yuv4mpegpipe -i pipe:0 -i "file:$work/sound.wav" \
    -map 0:v -map 1:a -vf "pad=1920:1080:(ow-iw)/2:(oh-ih)/2:black" \
    -c:v libx264 -preset veryfast -profile:v high -crf 18 -maxrate 8M -bufsize 16M -g 12 -bf 2 \
    -x264-params open-gop=0 -pix_fmt yuv420p -threads 4 \
    -c:a aac -b:a 384k -ar 48000 -ac 2 \
    -movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    "file:dist/ulvenrak-$version-1080p.mp4"

# Screenshot: the plasma under the strips (song position 1020), each pixel
# 3x3 (960x720).
step "Screenshot"
(cd "$native" && ./ulvenrak-capture --frame 1020 "$src/$work/shot.png" 2>/dev/null)
ffmpeg -hide_banner -loglevel error -nostdin -y -i "file:$work/shot.png" -vf scale=960:720:flags=neighbor \
  -fflags +bitexact -flags +bitexact "file:dist/ulvenrak-$version.png"

step "Release text"
sed -e "s/@VERSION@/$version/g" -e "s/@DEB@/$deb/g" -e "s/@DIGEST@/$digest/g" \
  scripts/release.txt.in >dist/RELEASE.txt
(cd dist && sha256sum -- $(ls | LC_ALL=C sort) >SHA256SUMS)
step "Done: dist/"
(cd dist && ls -l)
