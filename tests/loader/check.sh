#!/usr/bin/env bash
# The C loader on the example project's package built with the options given:
# every chunk as tilmak-unpack reads it (its listing, bytes and manifest),
# then damaged copies, and graphics files cut or lengthened.
# Usage: check.sh TLKTEST BUILDDIR SOURCEDIR LETTER [tilmak options...]
set -eu
tlktest=$1 build=$2 src=$3 letter=$4
shift 4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$src/tests/loader/package.sh" "$out" "$letter" "$build" "$src" "$@"
python3 "$src/tests/loader/shapes.py" "$build/tilmak-unpack" "$out" "$letter" DEM "$out/shapes.txt"
"$tlktest" check "$out" "$letter" DEM "$out/chunks.txt" "$out/chunks.bin" "$out/shapes.txt"
"$tlktest" damage "$out" "$letter" DEM
# From files: the graphics file two bytes shorter, and a byte longer.
for how in short long; do
  mkdir "$out/$how"
  cp "$out"/*GA*.DEM "$out"/GFXINFO*.DEM "$out/$how/"
  graph="$out/$how/${letter}GAGRAPH.DEM"
  if [ $how = short ]; then truncate -s -2 "$graph"; else printf 'x' >>"$graph"; fi
  "$tlktest" cut "$out/$how" "$letter" DEM $how
done
