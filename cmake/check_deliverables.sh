#!/bin/sh
# Reads "name=dep1,dep2=kind" lines (kind "plugin" or empty) and checks each libyv<name>.so.u64 in the
# library directory: SONAME equal to the file name, RUNPATH $ORIGIN, the
# libyv* needed entries equal to the listed deliverables, no STB_GNU_UNIQUE
# symbol (it keeps a library mapped after its last dlclose), and calls to its
# own functions (and, in a plug-in, its own variables) through the dynamic
# linker for exactly the names that the interposable list (third argument)
# gives it.
list=$1; libdir=$2; interposable=$3; fail=0
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
while IFS='=' read -r name deps kind; do
  [ -n "$name" ] || continue
  f="$libdir/libyv$name.so.u64"
  if [ ! -f "$f" ]; then echo "missing: $f"; fail=1; continue; fi
  dyn=$(readelf -d "$f")
  echo "$dyn" | grep -q "(SONAME).*\[libyv$name.so.u64\]" || { echo "$name: bad SONAME"; fail=1; }
  echo "$dyn" | grep -q '(RUNPATH).*\[\$ORIGIN\]' || { echo "$name: RUNPATH is not \$ORIGIN"; fail=1; }
  want=$(echo "$deps" | tr ',' '\n' | sed '/^$/d' | sed 's/.*/libyv&.so.u64/' | sort)
  have=$(echo "$dyn" | sed -n 's/.*(NEEDED).*\[\(libyv[^]]*\)\]/\1/p' | sort)
  if [ "$want" != "$have" ]; then
    echo "$name: needed $(echo $have) but its line lists $(echo $want)"; fail=1
  fi
  nm -D --defined-only "$f" > "$tmp/syms"
  unique=$(awk '$2 == "u" {print $3}' "$tmp/syms")
  [ -z "$unique" ] || { echo "$name: unique symbols keep it loaded: $(echo $unique)"; fail=1; }
  own='^[TWi]$'
  [ "$kind" = plugin ] && own='^[TWiDBRV]$'
  awk -v own="$own" '$2 ~ own {print $3}' "$tmp/syms" | grep -v '^__odr_asan' | sort -u > "$tmp/funcs"
  readelf -rW "$f" | awk '/R_X86_64_(JUMP_SLOT|GLOB_DAT|64) / {print $5}' | sed 's/@.*//' | sort -u > "$tmp/called"
  awk -v n="$name" '!/^#/ && $1 == n {print $2}' "$interposable" | sort -u > "$tmp/listed"
  through=$(comm -12 "$tmp/funcs" "$tmp/called" | comm -23 - "$tmp/listed")
  [ -z "$through" ] || { echo "$name: calls its own exports through the dynamic linker: $(echo $through)"; fail=1; }
  missing=$(comm -23 "$tmp/listed" "$tmp/funcs")
  [ -z "$missing" ] || { echo "$name: listed as replaceable but not exported: $(echo $missing)"; fail=1; }
done < "$list"
exit $fail
