#!/usr/bin/env bash
# Every real module the reference test fetched, rendered by modplay in both
# readings on a sanitizer build, then the inputs that are not modules
# (devices, a pipe, standard input, a huge sparse file). Any sanitizer report
# ends modplay with a status other than 0 or 1.
# Usage: whole_sanitized.sh MODPLAY REFERENCE_WORKDIR
# Exits 77 (skipped) when the reference test has not fetched the modules.
set -u
modplay=$1 refdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
clean() {  # status of the last run must be $1, and stderr free of reports
  [ "$rc" -eq "$1" ] || fail "$2: status $rc: $(head -c 2000 "$work/err")"
  ! grep -q 'runtime error\|Sanitizer' "$work/err" || fail "$2: $(head -c 2000 "$work/err")"
}
mapfile -t mods < <(find "$refdir/tree" -iname '*.mod' 2>/dev/null | sort)
if [ ${#mods[@]} -eq 0 ]; then
  echo "no modules in $refdir/tree: run the reference test (modplay.reference_modules) first"
  exit 77
fi
for m in "${mods[@]}"; do
  for reading in "" --as-demo; do
    "$modplay" $reading --wav "$work/out.wav" "$m" >/dev/null 2>"$work/err"
    rc=$?
    clean 0 "$m $reading"
    "$modplay" $reading --info --start 1 "$m" >/dev/null 2>"$work/err"
    rc=$?
    [ "$rc" -eq 0 ] || [ "$rc" -eq 1 ] || fail "$m --info --start 1: status $rc"  # 1: a one-position song
    clean "$rc" "$m --info --start 1"
  done
done
echo "${#mods[@]} modules rendered in both readings"
# Inputs that are not modules: refused with one line, in bounded time.
truncate -s 20G "$work/huge.mod"
mkfifo "$work/fifo"
for input in /dev/zero /dev/urandom /dev/null "$work/huge.mod"; do
  "$modplay" --info "$input" >/dev/null 2>"$work/err"
  rc=$?
  clean 1 "$input"
done
cat "${mods[0]}" >"$work/fifo" &  # modplay waits for this writer
"$modplay" --info "$work/fifo" >/dev/null 2>"$work/err"
rc=$?
clean 0 "a module through a named pipe"
wait
head -c 100000000 /dev/urandom | "$modplay" --info - >/dev/null 2>"$work/err"
rc=$?
clean 1 "standard input of 100 MB"
echo "devices, a pipe, standard input and a huge file refused or read cleanly"
