#!/usr/bin/env bash
# Runs tilmak on the bundled example project; output goes to <build>/demo-out.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/$build/demo-out"
rm -rf "$out" && mkdir -p "$out"
cp -r "$root/examples/demo/." "$out/"
cd "$out"
"$root/$build/tilmak" -E -F DEMO.SCR </dev/null
echo
echo "Demo output files in $out:"
ls -l "$out"
