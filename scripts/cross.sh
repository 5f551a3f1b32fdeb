#!/usr/bin/env bash
# Builds the demo, the capture tool and the generator for another machine
# with Debian's cross compiler, generates the data with that machine's
# generator under qemu-user, and prints the two values that tell whether the
# build computes what the native one does:
#   data ARCH <SHA-256 of the generated data files, concatenated in the byte order of their names>
#   digest ARCH <ulvenrak-capture --digest, run under qemu-user>
#
#   scripts/cross.sh ARCH [DIR]    ARCH: i386, armhf or arm64; DIR: build-cross-ARCH
#
# The target's libraries come from its Debian packages, downloaded through a
# private apt state in DIR/apt (apt-get download) and unpacked into DIR/root
# (dpkg-deb -x): nothing is installed for the target on this machine. The
# programs are in DIR/build; DIR/run PROGRAM ARGS... runs one under qemu-user.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/scripts/setup.sh"

arch=${1:-}
case "$arch" in
  i386) compiler=g++-i686-linux-gnu qemu=qemu-i386 multiarch=i386-linux-gnu ;;
  armhf) compiler=g++-arm-linux-gnueabihf qemu=qemu-arm multiarch=arm-linux-gnueabihf ;;
  arm64) compiler=g++-aarch64-linux-gnu qemu=qemu-aarch64 multiarch=aarch64-linux-gnu ;;
  *)
    echo "usage: scripts/cross.sh i386|armhf|arm64 [DIR]" >&2
    exit 2
    ;;
esac
dir=${2:-$src/build-cross-$arch}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
ulv_install build-essential cmake pkg-config fonts-dejavu-core qemu-user "$compiler"

# ---- The target's libraries -------------------------------------------------
# Run time: what the three programs link, with everything those depend on.
# Build time: the development files of those libraries and of the libraries
# their pkg-config files require (without those packages' own dependencies),
# and GoogleTest for unit tests run under qemu.
runtime="libsdl1.2debian libfreetype6 libpng16-16 libsndfile1 libnettle8 libstdc++6"
dev="libsdl1.2-dev libfreetype-dev libpng-dev zlib1g-dev libbrotli-dev libsndfile1-dev libflac-dev
  libogg-dev libvorbis-dev libopus-dev libmpg123-dev nettle-dev libgtest-dev"
root=$dir/root
apt_dir=$dir/apt
apt_opts=(-o "APT::Architecture=$arch" -o "APT::Architectures=$arch" -o "Dir::State=$apt_dir"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status"
  -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1)
# As root apt downloads as the user _apt, who may not write into DIR.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
want=$(echo $runtime $dev)
if [ ! -f "$root/.packages" ] || [ "$(cat "$root/.packages")" != "$want" ]; then
  echo "== $arch: the target's libraries into $root" >&2
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/status"  # no package counts as installed for the target
  apt-get "${apt_opts[@]}" -qq update
  # shellcheck disable=SC2086
  closure=$(apt-get "${apt_opts[@]}" install -s --no-install-recommends $runtime | awk '/^Inst /{print $2}')
  rm -rf "$dir/debs" "$root"
  mkdir -p "$dir/debs" "$root"
  # shellcheck disable=SC2086
  (cd "$dir/debs" && apt-get "${apt_opts[@]}" -qq download $closure $dev)
  for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$root"; done
  # Links that point at an absolute path point into the root instead.
  find "$root" -type l -lname '/*' | while read -r link; do
    ln -sfn "$root$(readlink "$link")" "$link"
  done
  echo "$want" >"$root/.packages"
fi

# Runs a program of the target under qemu-user, in the target's root.
cat >"$dir/run" <<EOF
#!/bin/sh
exec $qemu -L "$root" -E LD_LIBRARY_PATH="$root/lib/$multiarch:$root/usr/lib/$multiarch" "\$@"
EOF
chmod +x "$dir/run"

# ---- The build --------------------------------------------------------------
# The preset cross-ARCH of CMakePresets.json: Debian's cross compiler, no
# debug information (nothing here is debugged, and it compiles faster), and
# the native font file (the lettering depends on it, so every build takes
# the same one).
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font" ] || { echo "error: $font is missing (fonts-dejavu-core)" >&2; exit 1; }
echo "== $arch: building in $dir/build" >&2
(cd "$src" && cmake --preset "cross-$arch" -B "$dir/build" -DULV_CROSS_ROOT="$root" >/dev/null &&
  cmake --build "$dir/build" -j"$(nproc)" --target ulvenrak ulvenrak-capture ulv_data >/dev/null)

# ---- The two values ---------------------------------------------------------
data=$(ulv_data_hash "$dir/build/data")
digest=$(cd "$dir/build" && "$dir/run" ./ulvenrak-capture --digest)
echo "data $arch $data"
echo "digest $arch $digest"
