#!/usr/bin/env bash
# Builds the example project's package in OUT with tilmak and the options
# given, and lists its chunks as tilmak-unpack reads them (OUT/chunks.txt,
# OUT/chunks.bin).
# Usage: package.sh OUT LETTER BUILDDIR SOURCEDIR [tilmak options...]
set -eu
out=$1 letter=$2 build=$3 src=$4
shift 4
rm -rf "$out"
mkdir -p "$out"
cp "$src"/examples/demo/DEMO.SCR "$src"/examples/demo/*.BIN "$src"/examples/demo/*.MAP "$out/"
cp "$build"/demo-screens/*"$letter".LBM "$out/"
(cd "$out" && "$build/tilmak" -"$letter" -F "$@" DEMO.SCR </dev/null >tilmak.log 2>&1) || { cat "$out/tilmak.log"; exit 1; }
"$build/tilmak-unpack" chunks "$out" -"$letter" DEM --data "$out/chunks.bin" >"$out/chunks.txt"
