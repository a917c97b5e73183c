#!/bin/sh
# The one runner of the libFuzzer targets (cmake/yv.cmake, yv_fuzz):
#   yvfuzz.sh build <source dir> <build dir> [only dirs, comma-separated]
#       configures a clang build with the sanitizers and builds every fuzz
#       target (for trees built by another compiler)
#   yvfuzz.sh run <program> <seed corpus> <seconds> [dictionary]
#       runs one target for that long in a fresh working directory
#   yvfuzz.sh all <build dir> <seconds> <parallel runs> [target ...]
#       runs the targets of a build (all, or those named), a few at a time
# Exits 77 (skipped) where clang or its fuzzer runtime is missing. A finding
# fails the run; its input is printed (base64) and kept with the work folder.
# YV_FUZZ_SECONDS overrides the time of every run, YV_FUZZ_CORPUS names a
# folder that keeps the grown corpora between runs (one sub-folder per
# target), YV_FUZZ_JOBS the build's parallel jobs, YV_FUZZ_TMP the folder of
# the work folders (default /dev/shm when writable, else TMPDIR or /tmp).
set -eu

have_fuzzer() {
  command -v clang++ >/dev/null 2>&1 || return 1
  t=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$t/p.cpp"
  ok=0
  clang++ -fsanitize=fuzzer,address,undefined "$t/p.cpp" -o "$t/p" >/dev/null 2>&1 || ok=1
  rm -rf "$t"
  return $ok
}

build() {
  src=$1 dir=$2 only=${3:-}
  if ! have_fuzzer; then
    echo "clang++ or its libFuzzer runtime is missing: fuzz targets not built"
    exit 77
  fi
  # -O1: fuzzing at -O0 runs several times fewer inputs in the same time.
  # Line tables (-g1) are all a finding's stack trace needs.
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
    -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DYV_SANITIZE=ON -DYV_TESTS=ON -DYV_BENCHMARKS=OFF "-DYV_ONLY=$(echo "$only" | tr ',' ';')" >/dev/null
  cmake --build "$dir" --target yv_fuzzers -j "${YV_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

run() {
  bin=$1 seeds=$2 secs=${YV_FUZZ_SECONDS:-$3} dict=${4:-}
  if [ ! -x "$bin" ]; then
    have_fuzzer && { echo "fuzz target missing: $bin"; exit 1; }
    echo "clang++ or its libFuzzer runtime is missing: fuzz run skipped"
    exit 77
  fi
  name=$(basename "$bin")
  # git keeps no empty folder: a target without seeds starts from nothing.
  mkdir -p "$seeds"
  seeds=$(cd "$seeds" && pwd)
  [ -n "$dict" ] && dict=$(cd "$(dirname "$dict")" && pwd)/$(basename "$dict")
  # Targets write and sync files for every input: a memory file system where
  # there is one (YV_FUZZ_TMP to choose).
  base=${YV_FUZZ_TMP:-}
  if [ -z "$base" ]; then
    base=${TMPDIR:-/tmp}
    [ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
  fi
  work=$(mktemp -d "$base/yvfuzz.XXXXXX")
  mkdir "$work/run" "$work/found"
  corpus=$work/corpus
  if [ -n "${YV_FUZZ_CORPUS:-}" ]; then
    corpus=$YV_FUZZ_CORPUS/$name
  fi
  mkdir -p "$corpus"
  # libFuzzer answers 77 for a finding, which CTest would take for a skip.
  set -- -max_total_time="$secs" -timeout="${YV_FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048 -error_exitcode=1 \
    -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$work/found/"
  [ -n "$dict" ] && set -- "$@" -dict="$dict"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  rc=0
  # The target's own files (journals, state folders, archives) land in
  # run/, the corpus and findings beside it.
  (cd "$work/run" && exec "$bin" "$@" "$corpus" "$seeds") >"$work/log" 2>&1 || rc=$?
  grep -v '^#[0-9]' "$work/log" | tail -n 60
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  echo "$name: ${runs:-?} executions in ${secs} s, exit $rc"
  if [ "$rc" -ne 0 ]; then
    for f in "$work"/found/*; do
      [ -f "$f" ] || continue
      echo "input $f ($(wc -c <"$f") bytes), base64:"
      head -c 4096 "$f" | base64
    done
    echo "work folder kept: $work"
    exit "$rc"
  fi
  rm -rf "$work"
}

all() {
  dir=$1 secs=$2 par=$3
  shift 3
  list=$dir/fuzz_targets.txt
  [ -f "$list" ] || { echo "no fuzz targets in $dir"; exit 1; }
  self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  logs=$(mktemp -d "${TMPDIR:-/tmp}/yvfuzz-all.XXXXXX")
  while read -r name bin seeds dict; do
    if [ $# -gt 0 ]; then
      case " $* " in *" $name "*) ;; *) continue ;; esac
    fi
    # No trailing blank: xargs -L would join the next line to this one.
    printf '%s\n' "$name $bin $seeds${dict:+ $dict}"
  done <"$list" | xargs -P "$par" -L 1 sh -c \
    'YV_FUZZ_SECONDS='"$secs"' "$0" run "$2" "$3" '"$secs"' "${4:-}" >"'"$logs"'/$1.log" 2>&1 && echo "ok   $(tail -n 1 "'"$logs"'/$1.log")" || { echo "FAIL $1: see '"$logs"'/$1.log"; exit 1; }' "$self" || {
    echo "fuzz runs failed; logs in $logs"
    exit 1
  }
  echo "logs in $logs"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  build) build "$@" ;;
  run) run "$@" ;;
  all) all "$@" ;;
  *) echo "usage: $0 build|run|all ..." >&2; exit 2 ;;
esac
