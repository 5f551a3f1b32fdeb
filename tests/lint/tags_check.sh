#!/usr/bin/env bash
# The tag words that mark a deliberate departure (README.md, "Tag words") are
# spelled one way, in lower case, so that `grep -rn 'quirk:'` finds every
# one: a comment that starts with, or continues after "; " with, a tag word
# in another case is an error. Prose such as "(ProTracker: 128)" is not a tag.
# Usage: tags_check.sh SOURCE_DIR
set -u
cd "$1" || exit 2
pattern='(//|/\*|#|;)[[:space:]]*(Quirk|QUIRK|Protracker|ProTracker|PROTRACKER|Mended|MENDED|St|ST|Portable|PORTABLE)[[:space:]]*:'
# The project's own files: those git tracks, or outside a checkout every
# file but the build folders' and installed packages'.
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- '*.cpp' '*.h' '*.js' '*.mjs' '*.sh' '*.py' '*.cmake' '*CMakeLists.txt'
  else
    find . \( -name 'build*' -o -name node_modules -o -name .git \) -prune -o -type f \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.js' -o -name '*.mjs' -o -name '*.sh' -o -name '*.py' \
      -o -name '*.cmake' -o -name CMakeLists.txt \) -print
  fi
}
# tests/lint holds the check's own examples of wrong spellings.
found=$(files | grep -v '^\(\./\)\{0,1\}tests/lint/' | xargs -r grep -nE "$pattern" 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAIL: tag words are spelled in lower case (quirk:, protracker:, mended:, st:, portable:):" >&2
  echo "$found" >&2
  exit 1
fi
echo "ok: every tag word in lower case"
