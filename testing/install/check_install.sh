#!/bin/sh
# Installs the build into a throw-away prefix and checks it as an integrator
# sees it: exactly the deliverables in lib/, every public header in
# include/yv/ compiling alone as C11 and C++17, and a small C program built
# against the installed headers only running against the installed libraries.
#   check_install.sh <build dir> <deliverables list> <fpsetup> <cc> <c++> [flags...]
set -eu
# One header alone as C11 and as C++17 (run side by side for every header):
#   check_install.sh --header <cc> <c++> <include dir> <header>
if [ "${1:-}" = --header ]; then
  cc=$2; cxx=$3; inc=$4; name=$(basename "$5")
  t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
  printf '#include "%s"\n' "$name" > "$t/one.c"
  out=""; fail=0
  "$cc" -std=c11 -Wall -Werror -fsyntax-only -I"$inc" "$t/one.c" 2> "$t/err" ||
    { out="$name alone as C11:
$(cat "$t/err")"; fail=1; }
  "$cxx" -std=c++17 -Wall -Werror -fsyntax-only -I"$inc" -x c++ "$t/one.c" 2> "$t/err" ||
    { out="$out${out:+
}$name alone as C++17:
$(cat "$t/err")"; fail=1; }
  # One write, so that the reports of headers checked together do not mix.
  [ -z "$out" ] || printf '%s\n' "$out"
  exit $fail
fi
build=$1; list=$2; fpsetup=$3; cc=$4; cxx=$5; shift 5
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d "$PWD/prefix.XXXXXX")
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0

want=$(cut -d= -f1 "$list" | sed '/^$/d' | sed 's/.*/libyv&.so.u64/' | sort)
have=$(ls "$prefix/lib" | sort)
if [ "$want" != "$have" ]; then
  echo "lib/ holds: $(echo $have)"; echo "deliverables: $(echo $want)"; fail=1
fi
[ "$(ls "$prefix")" = "$(printf 'include\nlib')" ] || { echo "prefix holds more: $(ls "$prefix")"; fail=1; }

ls "$prefix"/include/yv/*.h | xargs -d '\n' -n 1 -P "$(nproc 2>/dev/null || echo 2)" \
  sh "$0" --header "$cc" "$cxx" "$prefix/include/yv" || fail=1

"$cc" -std=c11 -Wall -Werror "$@" -I"$prefix/include/yv" -o pos_example "$here/pos_example.c" \
  -L"$prefix/lib" -l:libyvfixval0.so.u64 -l:libyvfpshared.so.u64 -ldl -Wl,-rpath,"$prefix/lib"
state=$PWD/state
printf 'T1=18,00\nP1=|DINHEIRO\n' > programacao.txt
"$fpsetup" "$state" ECF=0001 FABRICACAO=2026001A "CABECALHO1=LOJA" PROGRAMACAO=programacao.txt >/dev/null
printf 'LINUX.PATH_SIMULADOR=%s\n' "$state" > REDIREC.CFG
mkdir -p logs && printf 'BASE=%s/logs\n' "$PWD" > GENLOGER.CFG
./pos_example "$prefix/lib" || { echo "the example POS failed"; fail=1; }
exit $fail
