# Sourced by test scripts that need programs from outside the project (a
# virtual display, an encoder, a reference player). need_programs P...: when
# one is missing, the test is skipped (status 77, which ctest reports as a
# skip) with the reason, or fails where ULV_REQUIRE_TOOLS=1 (./test.sh and
# CI, which install them).
need_programs() {
  local p missing=()
  for p in "$@"; do command -v "$p" >/dev/null 2>&1 || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${ULV_REQUIRE_TOOLS:-0}" = 1 ]; then
    echo "FAIL: needs ${missing[*]}, not installed (ULV_REQUIRE_TOOLS=1)" >&2
    exit 1
  fi
  echo "skipped: needs ${missing[*]}, not installed"
  exit 77
}
