#!/bin/sh
# Installs what the build needs, builds every fuzz target with clang and the
# sanitizers in build/fuzz, and runs them for a long time, a few at a time.
# usage: scripts/fuzz.sh [seconds per target, default 600] [parallel runs,
#        default 2] [target ...]   (targets: build/fuzz/fuzz_targets.txt)
# The grown corpora stay in build/fuzz/corpus between runs; a finding's input
# is printed and kept (see testing/fuzz/yvfuzz.sh).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build=${YV_BUILD:-$top/build/fuzz}
secs=${1:-600}
par=${2:-2}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
"$top/testing/fuzz/yvfuzz.sh" build "$top" "$build"
YV_FUZZ_CORPUS=${YV_FUZZ_CORPUS:-$build/corpus} exec "$top/testing/fuzz/yvfuzz.sh" all "$build" "$secs" "$par" "$@"
