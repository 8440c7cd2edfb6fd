#!/usr/bin/env bash
# Runs tilmak on the example project for each adapter, then checks and
# exports every package. Output: <build>/demo-out/<adapter>/, or DEMO_OUT.
#   run-demo.sh [BUILD]   BUILD: the build folder, absolute or from the top
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
case $build in
/*) bin=$build ;;
*) bin="$root/$build" ;;
esac
screens="$bin/demo-screens"
# A test runs it into a folder of its own, beside a user's `make demo`.
out=${DEMO_OUT:-$bin/demo-out}
rm -rf "$out"
for letter in E V C; do
  dir="$out/$letter"
  mkdir -p "$dir"
  cp "$root"/examples/demo/DEMO.SCR "$root"/examples/demo/*.BIN "$root"/examples/demo/*.MAP "$dir/"
  cp "$screens"/*"$letter".LBM "$screens"/*"$letter".PNG "$dir/"
  # The RGBA PNG of the buttons is matched to the VGA colours of the other screens.
  options=()
  [ "$letter" = V ] && options=(--palette=TILESV.LBM)
  echo "== tilmak -$letter -F ${options[*]} DEMO.SCR (in $dir)"
  (cd "$dir" && "$bin/tilmak" -"$letter" -F "${options[@]}" DEMO.SCR </dev/null)
  if [ -x "$bin/tilmak-unpack" ]; then
    (cd "$dir" && "$bin/tilmak-unpack" verify . -"$letter" DEM)
    # VGA colours come from the screens' own palette (all pages share one).
    palette=()
    [ "$letter" = V ] && palette=(--palette TILESV.LBM)
    (cd "$dir" && "$bin/tilmak-unpack" export . -"$letter" DEM --out "$dir/png" "${palette[@]}" >/dev/null)
    echo "PNG export: $dir/png"
  fi
done
echo
echo "Demo packages in $out (one folder per adapter)."
