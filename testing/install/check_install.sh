#!/bin/sh
# Installs the build into a throw-away prefix and checks it as an integrator
# sees it: exactly the deliverables in lib/ beside the package files, fpsetup
# in bin/, every public header in include/yv/ compiling alone as C99 and as
# C++17, the package files reporting the project's version, and the example
# POS of a whole fiscal day (and the small one) built from the prefix alone,
# through pkg-config and through find_package, and run on a printer made by
# the installed fpsetup.
#   check_install.sh <build dir> <deliverables list> <version> <cc> <c++> [flags...]
set -eu
# One header alone as C99 and as C++17 (run side by side for every header):
#   check_install.sh --header <cc> <c++> <include dir> <header>
if [ "${1:-}" = --header ]; then
  cc=$2; cxx=$3; inc=$4; name=$(basename "$5")
  t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
  printf '#include "%s"\n' "$name" > "$t/one.c"
  out=""; fail=0
  "$cc" -std=c99 -pedantic-errors -Wall -Werror -fsyntax-only -I"$inc" "$t/one.c" 2> "$t/err" ||
    { out="$name alone as C99:
$(cat "$t/err")"; fail=1; }
  "$cxx" -std=c++17 -Wall -Werror -fsyntax-only -I"$inc" -x c++ "$t/one.c" 2> "$t/err" ||
    { out="$out${out:+
}$name alone as C++17:
$(cat "$t/err")"; fail=1; }
  # One write, so that the reports of headers checked together do not mix.
  [ -z "$out" ] || printf '%s\n' "$out"
  exit $fail
fi
build=$1; list=$2; version=$3; cc=$4; cxx=$5; shift 5
here=$(cd "$(dirname "$0")" && pwd)
# A fresh folder each run (kept when the run fails, for a look inside).
work=$(mktemp -d "$PWD/install.XXXXXX")
cd "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
same() { # what, wanted, found
  [ "$2" = "$3" ] || { echo "$1 holds: $(echo $3)"; echo "expected: $(echo $2)"; fail=1; }
}

same "the prefix" "$(printf 'bin\ninclude\nlib\nshare')" "$(ls "$prefix")"
same "bin/" fpsetup "$(ls "$prefix/bin")"
same "lib/" "$( (cut -d= -f1 "$list" | sed '/^$/d' | sed 's/.*/libyv&.so.u64/'; printf 'cmake\npkgconfig\n') | sort)" \
  "$(ls "$prefix/lib" | sort)"
same "lib/pkgconfig/" yv.pc "$(ls "$prefix/lib/pkgconfig")"
same "lib/cmake/yv/" "$(printf 'yvConfig.cmake\nyvConfigVersion.cmake')" "$(ls "$prefix/lib/cmake/yv")"
same "share/" "yv/examples/fiscal_day.c" "$(cd "$prefix/share" && find . -type f | sed 's|^\./||')"

ls "$prefix"/include/yv/*.h | xargs -d '\n' -n 1 -P "$(nproc 2>/dev/null || echo 2)" \
  sh "$here/check_install.sh" --header "$cc" "$cxx" "$prefix/include/yv" || fail=1

# Nothing of the build tree from here on: the compiler finds headers and
# libraries through the package files only.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
same "pkg-config's version" "$version" "$(pkg-config --modversion yv)"
libdir=$(pkg-config --variable=libdir yv)
example=$prefix/share/yv/examples/fiscal_day.c
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror "$@" $(pkg-config --cflags yv) -o fiscal_day "$example" $(pkg-config --libs yv) ||
  fail=1
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Werror "$@" $(pkg-config --cflags yv) -o pos_example "$here/pos_example.c" \
  $(pkg-config --libs yv) || fail=1

mkdir cmake-use
cat > cmake-use/CMakeLists.txt <<EOT
cmake_minimum_required(VERSION 3.25)
project(uso C)
find_package(yv $version EXACT REQUIRED)
add_executable(fiscal_day_cmake "$example")
target_link_libraries(fiscal_day_cmake PRIVATE yv::yv)
EOT
flags="$*"
cmake -S cmake-use -B cmake-use/build -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$flags" >cmake-use.log 2>&1 && cmake --build cmake-use/build >>cmake-use.log 2>&1 ||
  { cat cmake-use.log; echo "find_package(yv $version) and its targets failed"; fail=1; }

# The POS's working directory and a printer made by the installed fpsetup,
# programmed as the example's walk-through needs.
state=$PWD/state
printf 'T1=18,00\nT2=12,00\nS1=5,00\nP1=|DINHEIRO\nP2=|CHEQUE\nP3=|CARTAO\n' > programacao.txt
"$prefix/bin/fpsetup" "$state" ECF=0001 FABRICACAO=2026001A "CABECALHO1=LOJA" PROGRAMACAO=programacao.txt >/dev/null ||
  { echo "the installed fpsetup failed"; fail=1; }
printf 'LINUX.PATH_SIMULADOR=%s\n' "$state" > REDIREC.CFG
mkdir -p logs && printf 'BASE=%s/logs\n' "$PWD" > GENLOGER.CFG
[ ! -x fiscal_day ] || ./fiscal_day "$libdir" || { echo "the example's fiscal day failed"; fail=1; }
# The refused first guess is in the fiscal log, the command and its answer.
grep -aq 'x3B"ARROZ 10,00 T">' logs/LOG_ECF/*.YL1 && grep -aq 'x3B<#2' logs/LOG_ECF/*.YL1 ||
  { echo "the fiscal log holds no line of the refused item"; fail=1; }
# The same day again, built through find_package: the counters carry on.
[ ! -x cmake-use/build/fiscal_day_cmake ] || cmake-use/build/fiscal_day_cmake "$libdir" ||
  { echo "the example built through find_package failed"; fail=1; }
[ ! -x pos_example ] || ./pos_example "$libdir" || { echo "the example POS failed"; fail=1; }
[ $fail -ne 0 ] || { cd / && rm -rf "$work"; }
[ $fail -ne 0 ] || { cd / && rm -rf "$work"; }
exit $fail
