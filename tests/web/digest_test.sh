#!/usr/bin/env bash
# The native capture tool and its node build give the same digest of the raw
# stream on the same data (run from the folder that holds data/).
# Usage: digest_test.sh NATIVE_CAPTURE NODE NODE_CAPTURE_JS
set -u
native=$1 node=$2 js=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
a=$("$native" --digest) || fail "native capture: status $?"
b=$("$node" "$js" --digest) || fail "node capture: status $?"
# The node build's --raw - on standard output: the same bytes.
c=$("$node" "$js" --raw - | sha256sum | cut -d' ' -f1) || fail "node capture --raw -: status $?"
echo "native: $a"
echo "node:   $b"
echo "node --raw - | sha256sum: $c"
[[ $a =~ ^[0-9a-f]{64}$ ]] || fail "native digest '$a'"
[ "$a" = "$b" ] || fail "the node build computes another stream"
[ "$a" = "$c" ] || fail "the node build's --raw - differs from its --digest"
echo "ok: digests equal"
