#!/bin/sh
# Compares the names a library defines in its dynamic symbol table with its
# export list (one a line, '#' comments): every listed name and no other.
lib=$1; lista=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
sed 's/#.*//; s/[[:space:]]//g; /^$/d' "$lista" | sort -u > "$tmp/lista"
nm -D --defined-only "$lib" | awk '$2 ~ /^[TWiDBRVGS]$/ {print $3}' | sed 's/@.*//' | sort -u > "$tmp/tem"
falta=$(comm -23 "$tmp/lista" "$tmp/tem")
sobra=$(comm -13 "$tmp/lista" "$tmp/tem")
[ -z "$falta" ] || echo "$lib: listed but not exported: $(echo $falta)"
[ -z "$sobra" ] || echo "$lib: exported but not listed: $(echo $sobra)"
[ -z "$falta$sobra" ]
