#!/usr/bin/env bash
# Installs the Debian package on this machine with apt-get, runs the installed
# programs from an empty folder, removes the package and checks that nothing
# of it is left. Needs root (or sudo); refuses to touch an ulvenrak package
# that is already installed.
# Usage: install_test.sh ulvenrak_VERSION_ARCH.deb DIGEST
set -u
deb=$(readlink -f "$1") want=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || fail "needs root or sudo to install the package"
  sudo=sudo
fi
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
installed() { dpkg-query -W -f='${Status}' ulvenrak 2>/dev/null | grep -q "install ok installed"; }
installed && fail "an ulvenrak package is installed already: remove it first (apt-get purge ulvenrak)"
work=$(mktemp -d)
trap 'installed && apt purge ulvenrak >/dev/null 2>&1; rm -rf "$work"' EXIT

# What the package holds: its files, and the folders that are its own.
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's:/$::' | grep . >"$work/paths" ||
  fail "cannot list $deb"
own_dirs="/usr/share/games/ulvenrak /usr/lib/games/ulvenrak /usr/share/doc/ulvenrak"
for f in /usr/games/ulvenrak /usr/lib/games/ulvenrak/ulvenrak /usr/bin/modplay /usr/bin/ulvenrak-capture \
         /usr/share/games/ulvenrak/data/tehas2.mod /usr/share/games/ulvenrak/data/ulvenrak.raw \
         /usr/share/man/man6/ulvenrak.6.gz /usr/share/man/man1/modplay.1.gz \
         /usr/share/man/man1/ulvenrak-capture.1.gz /usr/share/applications/ulvenrak.desktop \
         /usr/share/icons/hicolor/256x256/apps/ulvenrak.png /usr/share/doc/ulvenrak/copyright; do
  grep -qx "$f" "$work/paths" || fail "the package lacks $f"
done

apt install "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install: $(tail -n 5 "$work/apt.log")"
installed || fail "not installed after apt-get install"

# The installed programs, from an empty folder, through PATH as a user runs them.
mkdir "$work/empty" && cd "$work/empty" || fail "set-up"
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/games SDL_AUDIODRIVER=dummy
got=$(ulvenrak-capture --digest) || fail "ulvenrak-capture --digest: status $?"
[ "$got" = "$want" ] || fail "ulvenrak-capture --digest gives $got, not $want"
modplay --info /usr/share/games/ulvenrak/data/tehas2.mod >"$work/info" || fail "modplay --info: status $?"
grep -q '^format *8CHN, 8 channels' "$work/info" || fail "modplay --info: $(cat "$work/info")"
for page in modplay ulvenrak-capture ulvenrak; do
  man -w "$page" >/dev/null 2>&1 || fail "man -w $page finds no manual page"
done
[ "$(man -w modplay)" = /usr/share/man/man1/modplay.1.gz ] || fail "man -w modplay: $(man -w modplay)"
# The launcher runs the demo from its data folder: the data loads, then the
# display fails on a video driver that does not exist (status 3: no display).
SDL_VIDEODRIVER=none-such ulvenrak >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 3 ] || fail "the demo without a video device exited with status $rc, not 3"
grep -q 'Problem loading datas' "$work/out" && fail "the launched demo did not find its data: $(cat "$work/err")"
grep -q 'cannot open a display' "$work/err" || fail "the launched demo: $(cat "$work/out" "$work/err")"
[ -z "$(ls -A "$work/empty")" ] || fail "the programs left files in the working folder: $(ls -A "$work/empty")"
cd / || exit 1

apt purge ulvenrak >"$work/apt.log" 2>&1 || fail "apt-get purge: $(tail -n 5 "$work/apt.log")"
installed && fail "still installed after apt-get purge"
dpkg-query -W ulvenrak >/dev/null 2>&1 && fail "dpkg still knows the package after the purge"
# No file of the package, and none of its own folders; shared folders such
# as /usr/games stay.
left=()
while read -r p; do
  if [ -e "$p" ] && { [ ! -d "$p" ] || [[ " $own_dirs " == *" $p "* ]] || [[ $p == /usr/share/games/ulvenrak/* ]]; }; then
    left+=("$p")
  fi
done <"$work/paths"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "ok: installed, ran from an empty folder, removed without a trace"
