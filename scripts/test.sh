#!/bin/sh
# Installs what the build needs, builds every library and test, and runs
# every test. YV_BUILD_TYPE chooses the build type: Debug (the default) with
# AddressSanitizer and UndefinedBehaviorSanitizer, where a report fails the
# run; any other type (Release, RelWithDebInfo) as an integrator builds it,
# without them. YV_BUILD names the build folder (build/test for Debug,
# build/test-<type> otherwise).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
type=${YV_BUILD_TYPE:-Debug}
# The Debug build keeps line tables only (-g1): what a sanitizer's report
# and a stack trace need, at a tenth less compile time on a small machine.
debug=""
case $type in
  Debug) sanitize=ON; default=$top/build/test; debug="-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1" ;;
  Release|RelWithDebInfo|MinSizeRel) sanitize=OFF; default=$top/build/test-$(echo "$type" | tr 'A-Z' 'a-z') ;;
  *) echo "YV_BUILD_TYPE: Debug, Release, RelWithDebInfo or MinSizeRel, not $type" >&2; exit 2 ;;
esac
build=${YV_BUILD:-$default}
cmake -S "$top" -B "$build" -G Ninja "-DCMAKE_BUILD_TYPE=$type" "-DYV_SANITIZE=$sanitize" -DYV_TESTS=ON $debug
cmake --build "$build"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$build" --output-on-failure -j "$jobs"
