#!/bin/sh
# Builds the JSON fuzz target with clang and libFuzzer from the sources of
# libyvjson and the libraries under it, then runs it for a bounded time.
# usage: run_fuzz.sh <source root> <work dir> <seconds>
# Exits 77 (skipped) when clang++ or its fuzzer runtime is not installed.
set -eu
src=$1
work=$2
secs=${3:-60}
mkdir -p "$work"
cxx=${CLANGXX:-clang++}
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "clang++ not found: fuzz test skipped"
  exit 77
fi
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$work/probe.cpp"
if ! $cxx $flags "$work/probe.cpp" -o "$work/probe" >/dev/null 2>&1; then
  echo "libFuzzer runtime not available: fuzz test skipped"
  exit 77
fi
dirs="base/rtclock0 base/rtclock values/fixval0 values/fixval4 values/apptypes0 formats/dynstr formats/b64 formats/json"
incs="-I$src/base/common"
srcs=""
for d in $dirs; do
  incs="$incs -I$src/$d"
  for f in "$src/$d"/*.cpp; do
    case "$f" in *_test.cpp|*_benchmark.cpp) ;; *) srcs="$srcs $f" ;; esac
  done
done
if [ ! -x "$work/json_fuzz" ] || [ -n "$(find $srcs "$src/formats/json/fuzz/json_fuzz.cpp" -newer "$work/json_fuzz" 2>/dev/null)" ]; then
  # shellcheck disable=SC2086
  $cxx $flags $incs $srcs "$src/formats/json/fuzz/json_fuzz.cpp" -o "$work/json_fuzz"
fi
mkdir -p "$work/corpus"
cp "$src/formats/json/fuzz/corpus/"* "$work/corpus/" 2>/dev/null || true
export ASAN_OPTIONS=detect_leaks=1
exec "$work/json_fuzz" -max_total_time="$secs" -max_len=4096 -timeout=10 \
  -dict="$src/formats/json/fuzz/json.dict" "$work/corpus"
