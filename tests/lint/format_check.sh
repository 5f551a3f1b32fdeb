#!/usr/bin/env bash
# The C++ sources as .clang-format at the root lays them out (clang-format 14,
# Debian 12's): every file that it would change is named, with the command
# that formats it. Usage: format_check.sh SOURCE_DIR
set -u
. "$(dirname "$0")/../need_programs.sh"
need_programs clang-format-14
cd "$1" || exit 2
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . \( -name 'build*' -o -name node_modules -o -name .git \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# One run over every file; the files it would change are named in its
# messages ("FILE:LINE:COL: error: code should be clang-formatted").
out=$(clang-format-14 --dry-run --Werror "${files[@]}" 2>&1)
rc=$?
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$out" | sort -u)
if [ $rc -ne 0 ] && [ ${#bad[@]} -eq 0 ]; then
  echo "FAIL: clang-format-14: $out" >&2
  exit 1
fi
if [ ${#bad[@]} -gt 0 ]; then
  echo "FAIL: ${#bad[@]} file(s) not as .clang-format lays them out; format them with" >&2
  echo "  clang-format-14 -i ${bad[*]}" >&2
  exit 1
fi
echo "ok: ${#files[@]} files as .clang-format lays them out"
