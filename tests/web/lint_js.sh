#!/usr/bin/env bash
# The page's JavaScript through the project's linter (eslint.config.mjs, at
# the version package-lock.json pins). Exit 77 (skipped) when it is not
# installed: `npm ci` in the project's folder installs it (./test.sh does).
# Usage: lint_js.sh SOURCE_DIR
set -u
cd "$1" || exit 1
eslint=node_modules/.bin/eslint
if [ ! -x "$eslint" ]; then
  echo "skipped: the linter is not installed (npm ci --ignore-scripts in the project's folder)"
  exit 77
fi
"$eslint" --max-warnings 0 web/page_clock.js tests/web/page_clock_test.mjs && echo "ok: no findings"
