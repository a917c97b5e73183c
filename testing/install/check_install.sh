#!/bin/sh
# Installs the build into a throw-away prefix and checks it as an integrator
# sees it: exactly the deliverables in lib/ beside the package files, fpsetup
# in bin/, every public header in include/yv/ compiling alone as C99 and as
# C++17, the package files reporting the project's version, a program built
# and run through each pkg-config module and through each CMake target, and
# the example POS of a whole fiscal day, of the cancellations and the next
# day (and the small one) built from the prefix alone, through pkg-config and
# through find_package, and run on a printer made by the installed fpsetup.
#   check_install.sh <build dir> <deliverables list> <version> <cc> <c++> [flags...]
set -eu
# A program that takes the address of one function the library exports (a
# variable where it has none), so that it links only when the library is
# found and runs only when the library loads, and defines the names the
# library takes from the process (a line "<name>=<names>" of the build's
# process_names.txt; a POS has them from its console library) unless a
# library it loads defines them: written to <file>.
#   probe <library file> <process names file> <file>
probe() {
  sym=$(nm -D --defined-only "$1" | awk '$2 == "T" && $3 !~ /^_[Z_]/ { print $3; exit }')
  name=$(basename "$1" .so.u64); name=${name#libyv}
  loaded=$( (echo "$1"; ldd "$1" | awk '$1 ~ /^libyv/ { print $3 }') | xargs nm -D --defined-only | awk '{ print $3 }')
  for n in $(grep "^$name=" "$2" | cut -d= -f2 | tr , ' '); do
    echo "$loaded" | grep -qx "$n" || printf 'char %s[1];\n' "$n"
  done > "$3"
  if [ -n "$sym" ]; then
    printf 'extern void %s(void);\nint main(void) {\n  void (*volatile p)(void) = %s;\n  return p == 0;\n}\n' \
      "$sym" "$sym" >> "$3"
  else
    sym=$(nm -D --defined-only "$1" | awk '$2 ~ /^[BDR]$/ && $3 !~ /^_[Z_]/ { print $3; exit }')
    printf 'extern char %s[];\nint main(void) {\n  char* volatile p = %s;\n  return p == 0;\n}\n' "$sym" "$sym" >> "$3"
  fi
}
# One pkg-config module yv-<name>: the probe of libyv<name>.so.u64 built
# through the module alone, and run (PKG_CONFIG_PATH set by the caller), with
# the makers' libraries of the outside folder on the library path.
#   check_install.sh --module <cc> <process names file> <outside folder> <module> [flags...]
if [ "${1:-}" = --module ]; then
  cc=$2; process=$3; outside=$4; module=$5; shift 5
  t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
  probe "$(pkg-config --variable=libdir "$module")/libyv${module#yv-}.so.u64" "$process" "$t/probe.c"
  # shellcheck disable=SC2046
  "$cc" -std=c99 -Wall -Werror "$@" $(pkg-config --cflags "$module") -o "$t/probe" "$t/probe.c" \
    $(pkg-config --libs "$module") -Wl,-rpath-link,"$outside" > "$t/err" 2>&1 &&
    LD_LIBRARY_PATH=$outside "$t/probe" >> "$t/err" 2>&1 ||
    { printf 'the program linked through pkg-config %s failed:\n%s\n' "$module" "$(cat "$t/err")"; exit 1; }
  exit 0
fi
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
# The libraries a program links (the others are loaded by file name): one
# pkg-config module and one CMake target each.
linked=$(grep -v '=plugin$' "$list" | cut -d= -f1 | sed '/^$/d' | sort)
same "lib/pkgconfig/" "$( (echo yv.pc; for l in $linked; do echo "yv-$l.pc"; done) | sort)" \
  "$(ls "$prefix/lib/pkgconfig" | sort)"
same "lib/cmake/yv/" "$(printf 'yvConfig.cmake\nyvConfigVersion.cmake')" "$(ls "$prefix/lib/cmake/yv")"
top=$(cd "$here/../.." && pwd)
same "share/" "$( (printf 'yv/examples/cancellations.c\nyv/examples/fiscal_day.c\n'
                  printf 'doc/yv/README.md\ndoc/yv/CHANGES.md\ndoc/yv/tools/fpsetup/README.md\n'
                  cd "$top" && ls docs/*.md | sed 's|^|doc/yv/|') | sort)" \
  "$(cd "$prefix/share" && find . -type f | sed 's|^\./||' | sort)"
# Every relative link of the installed pages leads to an installed page.
for page in $(cd "$prefix/share/doc/yv" && find . -name '*.md'); do
  for link in $(grep -o '](\([^)#:]*\.md\)' "$prefix/share/doc/yv/$page" | sed 's/^](//' | sort -u); do
    [ -f "$prefix/share/doc/yv/$(dirname "$page")/$link" ] ||
      { echo "share/doc/yv/$page links to $link, which is not installed"; fail=1; }
  done
done
# The change list names the version the package files carry.
grep -q "^## $version\b" "$prefix/share/doc/yv/CHANGES.md" ||
  { echo "CHANGES.md has no section \"## $version\""; fail=1; }

ls "$prefix"/include/yv/*.h | xargs -d '\n' -n 1 -P "$(nproc 2>/dev/null || echo 2)" \
  sh "$here/check_install.sh" --header "$cc" "$cxx" "$prefix/include/yv" || fail=1

# Nothing of the build tree from here on: the compiler finds headers and
# libraries through the package files only.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
same "pkg-config's version" "$version" "$(pkg-config --modversion yv)"
libdir=$(pkg-config --variable=libdir yv)
# The makers' libraries a linked library needs, which a POS machine has on
# its library path: the build's stand-ins, in a folder of their own.
outside=$work/outside
ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
mkdir "$outside"
for n in $(for f in "$prefix"/lib/libyv*.so.u64; do
             readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
           done | sort -u); do
  case $n in libyv*) continue ;; esac
  "$ldconfig" -p | grep -q "^[[:space:]]*$n " && continue
  cp "$build/lib/$n" "$outside/" || { echo "$n, needed by a library, is neither on the system nor built"; fail=1; }
done
for m in $linked; do
  same "pkg-config's version of yv-$m" "$version" "$(pkg-config --modversion "yv-$m")"
done
for m in $linked; do echo "yv-$m"; done | xargs -I '{}' -P "$(nproc 2>/dev/null || echo 2)" \
  sh "$here/check_install.sh" --module "$cc" "$build/process_names.txt" "$outside" '{}' "$@" || fail=1
examples=$prefix/share/yv/examples
for e in fiscal_day cancellations; do
  # shellcheck disable=SC2046
  "$cc" -std=c99 -Wall -Wextra -Werror "$@" $(pkg-config --cflags yv) -o "$e" "$examples/$e.c" \
    $(pkg-config --libs yv) || fail=1
done
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Werror "$@" $(pkg-config --cflags yv) -o pos_example "$here/pos_example.c" \
  $(pkg-config --libs yv) || fail=1

mkdir -p cmake-use/probes
for l in $linked; do probe "$prefix/lib/libyv$l.so.u64" "$build/process_names.txt" "cmake-use/probes/$l.c"; done
cat > cmake-use/CMakeLists.txt <<EOT
cmake_minimum_required(VERSION 3.25)
project(uso C)
find_package(yv $version EXACT REQUIRED)
foreach(e fiscal_day cancellations)
  add_executable(\${e}_cmake "$examples/\${e}.c")
  target_link_libraries(\${e}_cmake PRIVATE yv::yv)
endforeach()
foreach(l $(echo $linked))
  add_executable(probe_\${l} probes/\${l}.c)
  target_link_libraries(probe_\${l} PRIVATE yv::\${l})
endforeach()
EOT
flags="$*"
cmake -S cmake-use -B cmake-use/build -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$flags -Wl,-rpath-link,$outside" >cmake-use.log 2>&1 && cmake --build cmake-use/build >>cmake-use.log 2>&1 ||
  { cat cmake-use.log; echo "find_package(yv $version) and its targets failed"; fail=1; }
for l in $linked; do
  [ ! -x "cmake-use/build/probe_$l" ] || LD_LIBRARY_PATH=$outside "cmake-use/build/probe_$l" ||
    { echo "the program linked with the target yv::$l failed"; fail=1; }
done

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
# The cancellations and a second day, after those two days, both builds.
[ ! -x cancellations ] || ./cancellations "$libdir" || { echo "the cancellations example failed"; fail=1; }
[ ! -x cmake-use/build/cancellations_cmake ] || cmake-use/build/cancellations_cmake "$libdir" ||
  { echo "the cancellations example built through find_package failed"; fail=1; }
[ ! -x pos_example ] || ./pos_example "$libdir" || { echo "the example POS failed"; fail=1; }
[ $fail -ne 0 ] || { cd / && rm -rf "$work"; }
exit $fail
