#!/usr/bin/env bash
# The page's showings under node (page_showings.cpp), each against the native
# capture's digest of the same data (run from the folder that holds data/).
# Usage: page_showings_test.sh NATIVE_CAPTURE NODE PAGE_SHOWINGS_JS
set -u
native=$1 node=$2 js=$3
want=$("$native" --digest) || { echo "FAIL: native capture: status $?" >&2; exit 1; }
[[ $want =~ ^[0-9a-f]{64}$ ]] || { echo "FAIL: native digest '$want'" >&2; exit 1; }
echo "capture:   $want"
"$node" "$js" "$want"
