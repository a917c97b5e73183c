#!/bin/sh
# Reads "name=dep1,dep2" lines and checks each libyv<name>.so.u64 in the
# library directory: SONAME equal to the file name, RUNPATH $ORIGIN, and the
# libyv* needed entries equal to the listed deliverables.
list=$1; libdir=$2; fail=0
while IFS='=' read -r name deps; do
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
done < "$list"
exit $fail
