#!/usr/bin/env bash
# Builds the example project's package in OUT with tilmak and the options
# given, and lists its chunks as tilmak-unpack reads them (OUT/chunks.txt,
# OUT/chunks.bin). LOADER_PROJECT=extern builds a project of external data
# alone instead.
# Usage: package.sh OUT LETTER BUILDDIR SOURCEDIR [tilmak options...]
set -eu
out=$1 letter=$2 build=$3 src=$4
shift 4
rm -rf "$out"
mkdir -p "$out"
if [ "${LOADER_PROJECT:-demo}" = extern ]; then
  # Data alone: 110,000 bytes that barely compress, so the coded bytes of one
  # chunk pass 64 KB too, and an empty file.
  python3 -c "import random; r = random.Random(7); open('$out/BIG.BIN', 'wb').write(bytes(r.randrange(256) for _ in range(110000)))"
  : >"$out/EMPTY.BIN"
  printf 'BEGIN DEM\r\nEXTERN BIG,BIG.BIN\r\nEXTERN NONE,EMPTY.BIN\r\nEND\r\n' >"$out/DEMO.SCR"
  set -- -HUGE "$@"
else
  cp "$src"/examples/demo/DEMO.SCR "$src"/examples/demo/*.BIN "$src"/examples/demo/*.MAP "$out/"
  shopt -s nullglob
  cp "$build"/demo-screens/*"$letter".LBM "$build"/demo-screens/*"$letter".PNG "$out/"
  # As examples/demo/run-demo.sh: the RGBA PNG takes the VGA colours of the other screens.
  [ "$letter" = V ] && [ -e "$out/BUTTONSV.PNG" ] && set -- --palette=TILESV.LBM "$@"
fi
(cd "$out" && "$build/tilmak" -"$letter" -F "$@" DEMO.SCR </dev/null >tilmak.log 2>&1) || { cat "$out/tilmak.log"; exit 1; }
"$build/tilmak-unpack" chunks "$out" -"$letter" DEM --data "$out/chunks.bin" >"$out/chunks.txt"
