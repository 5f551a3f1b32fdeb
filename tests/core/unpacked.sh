# unpacked PACKAGE DIR: the Debian package PACKAGE, downloaded (apt-get
# download, never installed) and unpacked (dpkg -x) into DIR/PACKAGE once;
# prints that folder. For the sound stacks whose packages conflict with the
# ones installed (PipeWire's ALSA plugin with pulseaudio, sdl12-compat with
# classic SDL 1.2). Without the package or apt-get, the test is skipped
# (status 77), or fails where ULV_REQUIRE_TOOLS=1. Source it after fail().
unpacked() {
  local package=$1 root=$2/$1
  if [ ! -f "$root/.done" ]; then
    rm -rf "$root" && mkdir -p "$root/deb" || fail "cannot make $root"
    if ! (cd "$root/deb" && apt-get download "$package" >"$root/download.log" 2>&1) ||
      ! dpkg -x "$root"/deb/*.deb "$root" 2>>"$root/download.log"; then
      [ "${ULV_REQUIRE_TOOLS:-0}" = 1 ] && fail "cannot fetch $package: $(tail -n 3 "$root/download.log")"
      echo "skipped: cannot fetch $package: $(tail -n 1 "$root/download.log")" >&2
      exit 77
    fi
    touch "$root/.done"
  fi
  echo "$root"
}
