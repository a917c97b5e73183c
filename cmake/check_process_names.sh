#!/bin/sh
# Checks, right after a library is linked without `-z defs`, that the only
# symbols it leaves undefined are the names it finds in the process: links a
# throw-away program against it with exactly those names defined, and fails
# when the linker reports any other undefined reference of this library
# (those of the libraries it links are checked when they are linked).
#   check_process_names.sh <cc> <library> <library folder> <names...>
set -eu
cc=$1; lib=$2; libdir=$3; shift 3
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
echo 'int main(void) { return 0; }' > "$tmp/main.c"
defs=""
for n in "$@"; do defs="$defs -Wl,--defsym,$n=0"; done
# shellcheck disable=SC2086
"$cc" -o "$tmp/probe" "$tmp/main.c" -Wl,--no-as-needed "$lib" -Wl,-rpath-link,"$libdir" $defs \
  2> "$tmp/err" || true
base=$(basename "$lib")
left=$(grep -F "$base: undefined reference to" "$tmp/err" | sed "s/.*undefined reference to .\(.*\).$/\1/" | sort -u)
if [ -n "$left" ]; then
  echo "$base leaves undefined more than the names it finds in the process: $(echo $left)"
  exit 1
fi
if grep -q "not found" "$tmp/err"; then
  cat "$tmp/err"; exit 1
fi
exit 0
