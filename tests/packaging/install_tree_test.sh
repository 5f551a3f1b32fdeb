#!/usr/bin/env bash
# cmake --install into a fresh prefix gives Debian's games layout, and the
# installed programs run from an empty folder: the capture finds the data
# beside its bin/ folder, the launcher runs the demo from its data folder.
# Usage: install_tree_test.sh BUILD_DIR
set -u
build=$(readlink -f "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || fail "cmake --install: $(tail -n 3 "$work/log")"
(cd "$prefix" && find . -type f | sed 's:^\./::' | sort) >"$work/files"
cat >"$work/want" <<'LIST'
bin/modplay
bin/ulvenrak-capture
games/ulvenrak
lib/games/ulvenrak/ulvenrak
share/applications/ulvenrak.desktop
share/doc/ulvenrak/changelog.gz
share/doc/ulvenrak/copyright
share/games/ulvenrak/data/dd.raw
share/games/ulvenrak/data/kooste.raw
share/games/ulvenrak/data/na_eka.raw
share/games/ulvenrak/data/na_toka.raw
share/games/ulvenrak/data/onnettomuus.raw
share/games/ulvenrak/data/paa.raw
share/games/ulvenrak/data/ratas.raw
share/games/ulvenrak/data/siunaus.raw
share/games/ulvenrak/data/tehas2.mod
share/games/ulvenrak/data/ukko.raw
share/games/ulvenrak/data/ulvenrak.raw
share/icons/hicolor/256x256/apps/ulvenrak.png
share/icons/hicolor/48x48/apps/ulvenrak.png
share/man/man1/modplay.1.gz
share/man/man1/ulvenrak-capture.1.gz
share/man/man6/ulvenrak.6.gz
LIST
diff "$work/want" "$work/files" >&2 || fail "installed files differ from the layout (< wanted, > installed)"
for f in "$prefix"/share/games/ulvenrak/data/*; do
  cmp -s "$f" "$build/data/$(basename "$f")" || fail "$f differs from the build's"
done
want=$(cd "$build" && ./ulvenrak-capture --digest) || fail "the build's capture: status $?"
mkdir "$work/empty" && cd "$work/empty" || fail "set-up"
export SDL_AUDIODRIVER=dummy
[ "$("$prefix/bin/ulvenrak-capture" --digest)" = "$want" ] ||
  fail "the installed capture, from an empty folder, gives another digest"
# Through a link in another folder, as from a menu or PATH.
ln -s "$prefix/games/ulvenrak" "$work/ulvenrak"
SDL_VIDEODRIVER=none-such "$work/ulvenrak" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 3 ] || fail "the demo without a video device exited with status $rc, not 3"
grep -q 'Problem loading datas' "$work/out" && fail "the launched demo did not find its data: $(cat "$work/err")"
grep -q 'cannot open a display' "$work/err" || fail "the launched demo: $(cat "$work/out" "$work/err")"
"$prefix/games/ulvenrak" --help | grep -q '^Usage: ulvenrak' || fail "the launcher does not pass --help on"
[ -z "$(ls -A "$work/empty")" ] || fail "files left in the working folder: $(ls -A "$work/empty")"
grep -qx 'Exec=ulvenrak' "$prefix/share/applications/ulvenrak.desktop" || fail "desktop entry: no Exec=ulvenrak"
grep -qx 'Icon=ulvenrak' "$prefix/share/applications/ulvenrak.desktop" || fail "desktop entry: no Icon=ulvenrak"
echo "ok: installed layout, data, capture and launcher from an empty folder"
