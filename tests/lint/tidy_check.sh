#!/usr/bin/env bash
# clang-tidy 14 with the checks of .clang-tidy at the root, on the project's
# own sources (base, core, effects, music, sound, tools), from the build's
# compile_commands.json. Usage: tidy_check.sh SOURCE_DIR BUILD_DIR
set -u
. "$(dirname "$0")/../need_programs.sh"
need_programs clang-tidy-14 run-clang-tidy-14
src=$1 build=$2
[ -f "$build/compile_commands.json" ] || { echo "FAIL: no $build/compile_commands.json" >&2; exit 1; }
cd "$src" || exit 2
mapfile -t files < <(git ls-files -- 'base/*.cpp' 'core/*.cpp' 'effects/*.cpp' 'music/*.cpp' 'sound/*.cpp' \
  'tools/*.cpp' 2>/dev/null || find base core effects music sound tools -name '*.cpp')
out=$(run-clang-tidy-14 -p "$build" -quiet -j "$(nproc)" "${files[@]}" 2>&1)
rc=$?
# Only the findings, without the counts of the headers' warnings it hides.
findings=$(sed 's/\x1b\[[0-9;]*m//g' <<<"$out" | grep -E '(error|warning): .*\[[a-z]')
if [ $rc -ne 0 ] || [ -n "$findings" ]; then
  echo "FAIL: clang-tidy (.clang-tidy) on ${#files[@]} files:" >&2
  echo "${findings:-$out}" >&2
  exit 1
fi
echo "ok: clang-tidy finds nothing in ${#files[@]} files"
