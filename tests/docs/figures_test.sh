#!/usr/bin/env bash
# The exact figures of README.md and docs/ against the build they describe;
# each case fails when a figure on the page no longer matches and says how
# to bring the page up to date.
#   figures_test.sh readme-digest README.md CAPTURE       (from build/)
#   figures_test.sh contact-sheet SHEET.png CAPTURE PNG_PIXELS_EQUAL   (from build/)
#   figures_test.sh web-sizes WEB.md BUILD_WEB
#   figures_test.sh performance-page BENCH.PY
set -u
. "$(dirname "$0")/../need_programs.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The README's digest, the first line of 64 hex digits indented as code (as
# scripts/setup.sh's ulv_readme_digest reads it), is the build's.
readme_digest() {
  local readme=$1 capture=$2 documented built
  documented=$(grep -oE '^    [0-9a-f]{64}$' "$readme" | head -n 1 | tr -d ' ')
  [ -n "$documented" ] || fail "$readme gives no digest (a line of 64 hex digits indented by 4)"
  built=$("$capture" --digest) || fail "$capture --digest failed"
  [ "$documented" = "$built" ] ||
    fail "$readme gives the digest $documented, this build computes $built (ulvenrak-capture --digest)"
  echo "ok: the README's digest is this build's ($built)"
}

# The contact sheet in docs/ equals, pixel for pixel, what --sheet makes now.
contact_sheet() {
  local committed=$1 capture=$2 compare=$3 work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  "$capture" --sheet "$work/sheet.png" || fail "$capture --sheet failed"
  "$compare" "$committed" "$work/sheet.png" ||
    fail "$committed is not what ulvenrak-capture --sheet makes now; make it again with
  cd build && ./ulvenrak-capture --sheet ../docs/contact-sheet.png"
  echo "ok: $committed is what ulvenrak-capture --sheet makes"
}

# docs/web.md's size table: each file's bytes and its size through gzip -9,
# the four files of the page summed on the row "the whole page", and the
# one-file page. Every row must be there and every figure right; on a
# difference the table as this build has it is printed.
web_sizes() {
  local doc=$1 dir=$2 f bytes gz sum_bytes=0 sum_gz=0 row documented wrong=0 expected=""
  local page_files="index.html ulvenrak.js ulvenrak.wasm ulvenrak.data"
  # The table's row for a file: "| `NAME`..." or "| the whole page...".
  doc_row() { grep -E "^\| $1 " "$doc" | head -n 1; }
  # A row's figures, digits only: "BYTES GZIPPED".
  figures() { awk -F'|' '{ gsub(/[^0-9]/, "", $3); gsub(/[^0-9]/, "", $4); print $3, $4 }'; }
  # Thousands apart by a space, as the page writes them.
  spaced() { sed -E ':a; s/([0-9])([0-9]{3})($| )/\1 \2\3/; ta' <<<"$1"; }
  for f in $page_files ulvenrak.html "the whole page"; do
    if [ "$f" = "the whole page" ]; then
      bytes=$sum_bytes gz=$sum_gz row=$(doc_row "the whole page")
    else
      [ -f "$dir/$f" ] || fail "$dir/$f is missing: build the page first (cmake --workflow --preset web)"
      bytes=$(stat -c %s "$dir/$f")
      gz=$(cd "$dir" && gzip -9c "$f" | wc -c)
      case " $page_files " in *" $f "*) sum_bytes=$((sum_bytes + bytes)) sum_gz=$((sum_gz + gz)) ;; esac
      row=$(doc_row "\`$f\`")
    fi
    expected+="  $f: $(spaced "$bytes") | $(spaced "$gz")"$'\n'
    if [ -z "$row" ]; then
      echo "$doc has no row for $f" >&2
      wrong=1
      continue
    fi
    documented=$(figures <<<"$row")
    if [ "$documented" != "$bytes $gz" ]; then
      echo "$doc: $f: the page says $documented (bytes, gzipped), the build has $bytes $gz" >&2
      wrong=1
    fi
  done
  [ $wrong = 0 ] || fail "docs/web.md's size table is out of date; this build's figures (bytes | gzip -9):
$expected(the command under the table gives each file's)"
  echo "ok: docs/web.md's size table is this build's"
}

# docs/performance.md: its instruction counts are checked by
# ./scripts/bench.sh, which needs valgrind and the reference players; here,
# that the page holds each figure bench.sh checks and that the ranges its
# text gives follow from its table.
performance_page() {
  need_programs python3
  python3 "$1" --page || fail "docs/performance.md's figures are not in place or disagree (scripts/bench.py --page)"
}

case ${1:-} in
  readme-digest) [ $# = 3 ] || fail "usage: figures_test.sh readme-digest README.md CAPTURE"; readme_digest "$2" "$3" ;;
  contact-sheet) [ $# = 4 ] || fail "usage: figures_test.sh contact-sheet SHEET.png CAPTURE PNG_PIXELS_EQUAL"
    contact_sheet "$2" "$3" "$4" ;;
  web-sizes) [ $# = 3 ] || fail "usage: figures_test.sh web-sizes WEB.md BUILD_WEB"; web_sizes "$2" "$3" ;;
  performance-page) [ $# = 2 ] || fail "usage: figures_test.sh performance-page BENCH.PY"; performance_page "$2" ;;
  *) echo "usage: figures_test.sh (readme-digest | contact-sheet | web-sizes | performance-page) ARGS..." >&2
    exit 2 ;;
esac
