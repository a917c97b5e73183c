#!/bin/sh
# Installs what the build needs, builds every library and test with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build=${YV_BUILD:-$top/build/test}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DYV_SANITIZE=ON -DYV_TESTS=ON
cmake --build "$build"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$build" --output-on-failure -j "$jobs"
