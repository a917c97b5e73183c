#!/bin/sh
# Installs what the build needs, builds every library and test, and runs
# every test; then builds and runs the threaded libraries' tests under
# ThreadSanitizer. YV_BUILD_TYPE chooses the build type: Debug (the
# default) with AddressSanitizer and UndefinedBehaviorSanitizer, where a
# report fails the run; any other type (Release, RelWithDebInfo) as an
# integrator builds it, without them. YV_BUILD names the build folder
# (build/test for Debug, build/test-<type> otherwise).
# The ThreadSanitizer part (Debug only) builds the folders of
# testing/tsan.txt in build/test-tsan (YV_TSAN_BUILD names another) and runs
# their tests, a report failing the run. YV_TSAN=only runs that part alone,
# YV_TSAN=no leaves it out. Before either, testing/conversions.py checks
# that every raw text-to-number call of the libraries is listed.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
type=${YV_BUILD_TYPE:-Debug}
tsan=${YV_TSAN:-yes}
case $tsan in
  yes|only|no) ;;
  *) echo "YV_TSAN: yes, only or no, not $tsan" >&2; exit 2 ;;
esac
# The Debug build keeps line tables only (-g1): what a sanitizer's report
# and a stack trace need, at a tenth less compile time on a small machine.
debug=""
case $type in
  Debug) sanitize=ON; default=$top/build/test; debug="-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1" ;;
  Release|RelWithDebInfo|MinSizeRel)
    sanitize=OFF; default=$top/build/test-$(echo "$type" | tr 'A-Z' 'a-z')
    [ "$tsan" = only ] && { echo "YV_TSAN=only runs the Debug ThreadSanitizer build alone" >&2; exit 2; }
    tsan=no ;;
  *) echo "YV_BUILD_TYPE: Debug, Release, RelWithDebInfo or MinSizeRel, not $type" >&2; exit 2 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
# Every raw text-to-number call of the libraries must be listed with its
# reason (testing/conversions.list): a new one fails the run before the build.
python3 "$top/testing/conversions.py"
if [ "$tsan" != only ]; then
  build=${YV_BUILD:-$default}
  cmake -S "$top" -B "$build" -G Ninja "-DCMAKE_BUILD_TYPE=$type" "-DYV_SANITIZE=$sanitize" -DYV_TESTS=ON $debug
  cmake --build "$build"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi
if [ "$tsan" != no ]; then
  build=${YV_TSAN_BUILD:-$top/build/test-tsan}
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DYV_SANITIZE=thread -DYV_TESTS=ON $debug
  cmake --build "$build" --target yv_tsan
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -L tsan
fi
